// Runs alone
// Timeout: 150
// A page that plays is never taken for an undrawn one. While a clip plays,
// and N steps from clip to clip, the view is drawn again many times a
// second; the window's watch must still judge the picture the view last
// drew, not the gap before the next one. Were it to reload the page, the
// scenario would be cut short. Clips: a-plain and b-red (ui_real_keys).
const video = () => document.querySelector('#player video')
const player = () => {
  const r = document.querySelector('#player').getBoundingClientRect()
  return [r.left, r.top + 80, r.width, r.height - 160].map(Math.round)
}
const playing = () => video() && !video().paused && video().currentTime > 0.3

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 20000)
await realKey('l')
await waitFor('.playlist-item')
await realClick('.playlist-item')
await waitFor(playing, 30000).catch(() => {
  throw new Error(`the first clip did not play: ${videoState(video())}`)
})
await realKey('l')
await waitFor(() => !document.querySelector('.playlist-panel'))

// The watch looks once a second and reloads after three blank looks in a row.
const steps = 24
for (let step = 0; step < steps; step++) {
  await realKey('n')
  await sleep(700)
}
await waitFor(playing, 30000).catch(() => {
  throw new Error(`no clip plays after the steps: ${videoState(video())}`)
})
await seeing('still-playing', clipShown, player())
return { steps }
