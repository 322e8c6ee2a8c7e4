// No child process of the program (WebKit's network and web processes)
// holds one of the program's descriptors: not the clip server's listening
// socket, not its connections, not the library or the settings file.
const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 1 && list
}, 20000)
await click('.control-playlist')
const row = await waitFor(() => document.querySelector('.playlist-item'))
row.click()
const video = () => document.querySelector('#player video')
await waitFor(() => video()?.currentTime > 0.3, 15000)
// A few more requests: a seek asks for a range.
video().currentTime = 0.1
await sleep(500)
await call('AppService', 'SetLanguage', 'en') // a settings save
const shared = await call('TesselTest', 'DescriptorsSharedWithChildren')
assert(shared.length === 0, `descriptors held by child processes: ${JSON.stringify(shared)}`)
return { clip: clips[0].file_path, shared }
