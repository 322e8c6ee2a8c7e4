// Another program holds the configured port before the program starts: the
// conflict is reported before the page has subscribed, and still opens the
// settings dialog shortly after start (a clip folder is set, so nothing
// else opens it). Choosing a free port there makes the clips play.
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}
const heldPort = await call('AppService', 'CheckServerPort')
await waitFor(() => visible('.settings-dialog'), 15000)
await waitFor(() => document.querySelector('.settings-port input')?.value === String(heldPort))
await sleep(500) // the folder and language loads follow the port's
await screenshot('port-taken-settings')

const freePort = 20000 + Math.floor(Math.random() * 20000)
await type('.settings-port input', String(freePort))
await click('.settings-confirm')
await waitFor(() => !visible('.settings-dialog'), 5000)
assert((await call('AppService', 'CheckServerPort')) === freePort, 'the new port is stored')

// The list reloads with the new port in every clip's address, and a clip
// picked in the playlist plays from the new server.
const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 1 && list
}, 20000)
assert(clips[0].url.startsWith(`http://127.0.0.1:${freePort}/video/`), clips[0].url)
await click('.control-playlist')
const row = await waitFor(() => document.querySelector('.playlist-item'))
row.click()
const video = () => document.querySelector('#player video')
await waitFor(() => video()?.src.includes(`:${freePort}/`), 5000)
await waitFor(() => video().currentTime > 0.3, 15000).catch((error) => {
  const v = video()
  throw new Error(`${error.message}: src ${v?.src} paused ${v?.paused} ready ${v?.readyState} network ${v?.networkState} error ${v?.error?.message} t ${v?.currentTime}`)
})
return { heldPort, freePort }
