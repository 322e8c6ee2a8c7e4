// Runs alone
// Timeout: 120
// A clip's end with real keys, seen on X: with R (repeat) on, the clip
// starts again instead of the next one, and the player is marked; with R
// off and only the loop's A set by B, the end of the clip becomes the
// loop's B and playing goes back to A, again and again.
const video = () => document.querySelector('#player video')
const lightText = (l) => Math.max(...l.mean) > 12
const boxOf = (element) => {
  const r = element.getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}
const seen = {}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 20000)
await realKey('l')
await waitFor('.playlist-item')
await realClick('.playlist-item')
await waitFor(() => video()?.currentTime > 0.3, 15000)
await realKey('l')
await waitFor(() => !document.querySelector('.playlist-panel'))
const source = video().currentSrc

// Every start of a clip from its beginning, as the engine tells it.
const restarts = []
video().addEventListener('seeked', () => restarts.push(video().currentTime))

// R: repeat on, marked on the player.
await realKey('r')
const mark = await waitFor(() => [...document.querySelectorAll('.player-mark')].find((m) => m.textContent.trim() === 'Repeat'), 3000)
seen.repeatMark = (await seeing('repeat-marked', lightText, boxOf(mark))).mean
await waitFor(() => restarts.some((t) => t < 0.5) && video().currentTime > 0.5, 15000)
assert(video().currentSrc === source, 'repeat went on to the next clip')
assert(!video().paused, 'the repeated clip does not play')

// R again: off. B at about 3 s marks A; the end then becomes B.
await realKey('r')
await waitFor(() => !document.querySelector('.player-mark'), 3000)
await waitFor(() => video().currentTime > 2.5 && video().currentTime < 3.5, 10000)
await realKey('b')
const a = video().currentTime
restarts.length = 0
const times = []
while (restarts.filter((t) => t > 2).length < 2) {
  await sleep(100)
  times.push(video().currentTime)
  assert(times.length < 200, `the end did not go back to A twice: ${restarts}`)
}
assert(video().currentSrc === source, 'the loop went on to the next clip')
const early = times.filter((t) => t < a - 0.3)
assert(early.length === 0, `played before A (${a}): ${early}`)
seen.loop = [Math.round(a * 10) / 10, Math.round(Math.max(...times) * 10) / 10]
// The loop on the bar reaches to the end.
const band = await waitFor('.loop-band:not(.loop-start)')
seen.band = [band.style.left, band.style.width]
assert(parseFloat(band.style.left) + parseFloat(band.style.width) > 99.5, `the loop on the bar: ${seen.band}`)
return seen
