// A double-click on the player toggles the window's fullscreen exactly once.
// Escape while playing in fullscreen pauses, leaves fullscreen and shows the
// boss screen with its clock; Escape again restores fullscreen and playback.
const video = () => document.querySelector('#player video')
const isFullscreen = () => call('TesselTest', 'IsFullscreen')
const barShown = () => document.querySelector('.control-panel').getClientRects().length > 0
// What the browser sends for one double-click with the mouse.
async function doubleClick(selector) {
  const element = await waitFor(selector)
  for (const type of ['mousedown', 'mouseup', 'click', 'mousedown', 'mouseup', 'click', 'dblclick']) {
    element.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, detail: type === 'dblclick' ? 2 : 1 }))
  }
}

const [clip] = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 1 && list
}, 20000)
await click('.control-playlist')
const row = await waitFor('.playlist-item')
row.click()
await click('.control-playlist')
await waitFor(() => video().currentTime > 0.2, 15000).catch((error) => {
  const v = video()
  throw new Error(`${error.message}: src ${v?.src} paused ${v?.paused} ready ${v?.readyState} network ${v?.networkState} error ${v?.error?.message} t ${v?.currentTime}`)
})

// One double-click: one toggle of the window, and the bar makes way.
await doubleClick('#player video')
await waitFor(isFullscreen, 5000)
await waitFor(() => !barShown())
await sleep(800) // a second toggle, if one were sent, has arrived by now
assert(await isFullscreen(), 'still fullscreen after one double-click')
assert(document.fullscreenElement === null, 'the page itself did not go fullscreen')
assert(!video().paused, 'the double-click did not pause the clip')

// Escape: the boss screen.
await press('Escape')
await waitFor('.boss-mask')
await waitFor(async () => !(await isFullscreen()), 5000)
assert(video().paused, 'the clip paused')
const clock = await text('.boss-clock')
assert(/^\d\d:\d\d:\d\d$/.test(clock), `clock ${clock}`)
assert((await text('.boss-hint')) === '系统待机中', 'idle notice')
const pausedAt = video().currentTime
await sleep(1200)
assert(video().currentTime === pausedAt, 'stays paused under the boss screen')
// The clock ticks each second; a busy machine may hold one tick back.
await waitFor(async () => (await text('.boss-clock')) !== clock, 3000).catch(() => {
  throw new Error('assertion failed: the clock ticks')
})
await screenshot('boss-screen')

// Escape again: everything back.
await press('Escape')
await waitFor(() => !document.querySelector('.boss-mask'))
await waitFor(isFullscreen, 5000)
await waitFor(() => !video().paused && video().currentTime > pausedAt + 0.2, 5000)
assert(!barShown(), 'the bar stays hidden in fullscreen')

// A double-click on the library's control bar leaves fullscreen, once.
await doubleClick('#player xg-controls')
await waitFor(async () => !(await isFullscreen()), 5000)
await waitFor(barShown)
await sleep(800)
assert(!(await isFullscreen()), 'still a normal window after one double-click')

return { clip: clip.title, clock, pausedAt }
