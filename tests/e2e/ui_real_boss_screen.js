// Runs alone
// Timeout: 150
// Escape from the real keyboard hides everything behind the boss screen,
// wherever the focus and the pointer are, and in fullscreen; X must show
// the dark screen, not the clip's frame. Escape again brings the clip back.
const video = () => document.querySelector('#player video')
const isFullscreen = () => call('TesselTest', 'IsFullscreen')
const bossShown = (l) => l.chroma < 0.12 && l.backgroundShare < 0.6 // dark, with its clock: not the bare window

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 20000)
await realClick('.control-playlist')
await realClick('.playlist-item')
await waitFor(() => video()?.currentTime > 0.3, 15000)
await waitForLook('playing', clipShown, '#player')

const starts = [
  ['a row of the playlist', () => realClick('.playlist-item')],
  ['a button of the playlist', () => realClick('.mode-sequential')],
  ['the pointer over the control bar', async () => {
    await realClick('.control-playlist') // the panel closes; the pointer stays on the bar
    await waitFor(() => !document.querySelector('.playlist-panel'))
  }],
  ['the picture, clicked', async () => {
    await realClick('#player video') // the player pauses once it knows it was no double-click
    await waitFor(() => video().paused, 5000)
  }],
  ['fullscreen after a double-click on the picture', async () => {
    await realClick('#player video', 2)
    await waitFor(isFullscreen, 5000)
  }],
]
const seen = {}
for (const [start, act] of starts) {
  await act()
  await sleep(300)
  const wasPaused = video().paused
  const wasFullscreen = await isFullscreen()
  await realKey('Escape')
  await waitFor('.boss-mask').catch(() => { throw new Error(`no boss screen after ${start}`) })
  const boss = await waitForLook(`boss-${Object.keys(seen).length}`, bossShown).catch((error) => {
    throw new Error(`after ${start}, X still shows the clip: ${error.message}`)
  })
  assert(video().paused, `paused under the boss screen after ${start}`)
  if (wasFullscreen) await waitFor(async () => !(await isFullscreen()), 5000)

  await realKey('Escape')
  await waitFor(() => !document.querySelector('.boss-mask'))
  if (wasFullscreen) await waitFor(isFullscreen, 5000)
  const back = await waitForLook(`back-${Object.keys(seen).length}`, clipShown, '#player').catch((error) => {
    throw new Error(`after ${start}, the clip did not come back: ${error.message}`)
  })
  assert(video().paused === wasPaused, `playing as before after ${start}`)
  seen[start] = { boss: boss.chroma, back: back.chroma }
}
return seen
