// Under a 1,024-descriptor limit, another process opens 1,100 connections
// to the clip server and sends nothing: the program goes on. Calls answer,
// a settings save writes its file, and a clip plays from the same server.
const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 1 && list
}, 20000)
assert(await call('TesselTest', 'LimitDescriptors', 1024), 'descriptor limit set')
const port = await call('AppService', 'CheckServerPort')
const held = await call('TesselTest', 'HoldIdleConnections', port, 1100)
assert(held === 1100, `connections opened: ${held}`)

await call('AppService', 'SetLanguage', 'en')
assert((await call('AppService', 'CheckLanguage')) === 'en', 'the language save went through')
assert((await call('AppService', 'GetVideoList')).length === 1, 'the library still answers')

await click('.control-playlist')
const row = await waitFor(() => document.querySelector('.playlist-item'))
row.click()
const video = () => document.querySelector('#player video')
const describe = (error) => {
  const v = video()
  return new Error(`${error.message}: src ${v?.src} paused ${v?.paused} ready ${v?.readyState} network ${v?.networkState} error ${v?.error?.message} t ${v?.currentTime}`)
}
await waitFor(() => video()?.currentTime > 0.3, 20000).catch((error) => { throw describe(error) })
// And once more after a second flood.
assert((await call('TesselTest', 'HoldIdleConnections', port, 1100)) === 1100, 'second flood')
// The clip may have ended meanwhile: play it again from the start.
video().currentTime = 0
await video().play()
await waitFor(() => video().currentTime > 0.3, 20000).catch((error) => { throw describe(error) })
return { port, held, clip: clips[0].file_path }
