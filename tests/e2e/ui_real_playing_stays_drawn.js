// Runs alone
// Timeout: 150
// A page that plays is never taken for an undrawn one. While a clip plays,
// the view is drawn again many times a second; the window's watch must
// judge the picture the view last drew, not the gap before the next one.
// Were it to reload the page, the scenario would be cut short and the clip
// would stop. Clips: a-plain and b-red (ui_real_keys).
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

// The watch looks once a second and reloads after three blank looks in a
// row: twenty seconds of play give it twenty looks.
const from = video().currentTime
await sleep(20000)
assert(playing() && video().currentTime > from + 10, `the clip did not play on: ${videoState(video())}`)
await seeing('still-playing', clipShown, player())
return { played: video().currentTime - from }
