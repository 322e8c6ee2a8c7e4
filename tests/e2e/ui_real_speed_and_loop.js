// Runs alone
// Timeout: 150
// The speed and the A-B loop, with real keys and the real pointer, seen on
// X: ] twice plays at 1.5x, which shows on the player (a mark over the black
// band below the picture) and holds for the next clip; Backspace is 1x
// again. B, B sets a loop that plays between its two points, drawn on the
// progress bar in its colour, and a click on the bar outside it clears it.
// The key sheet lists the keys and fits the window.
const video = () => document.querySelector('#player video')
const root = () => document.querySelector('#player')
const boxOf = (element) => {
  const r = element.getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}
const seen = {}

// Light text on a dark ground over the black band; the band alone.
const lightText = (l) => Math.max(...l.mean) > 12
const blackBand = (l) => Math.max(...l.mean) < 3
// The loop's colour (#e6a23c) on the bar, and anything but it.
const loopColour = (l) => l.mean[0] > 150 && l.mean[1] > 100 && l.mean[2] < 110 && l.mean[0] - l.mean[2] > 80
const notLoopColour = (l) => !loopColour(l)

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 20000)
await realKey('l')
await waitFor('.playlist-item')
await realClick('.playlist-item')
await waitFor(() => video()?.currentTime > 0.3, 15000)
await realKey('l')
await waitFor(() => !document.querySelector('.playlist-panel'))
const firstSource = video().currentSrc
assert(video().preservesPitch === true, 'the pitch is not kept')

// ] twice: 1.25x, then 1.5x, told on the player and marked while not 1x.
const plain = await look('speed-before')
await realKey('bracketright')
await waitFor(() => video().playbackRate === 1.25, 5000)
await realKey('bracketright')
await waitFor(() => video().playbackRate === 1.5, 5000)
seen.note = (await waitFor('.player-note', 3000)).textContent.trim()
assert(seen.note === '1.5×', `note: ${seen.note}`)
const mark = await waitFor('.player-mark')
assert(mark.textContent.trim() === '1.5×', `mark: ${mark.textContent}`)
const markBox = boxOf(mark)
const marked = await seeing('speed-marked', lightText, markBox)
seen.markShown = marked.mean
const changed = await differing(plain, marked, markBox)
assert(changed > 20, `X shows the same pixels where the speed is marked (${changed} differ)`)
seen.menuText = document.querySelector('.xgplayer-playbackrate .icon-text')?.textContent.trim()
assert(seen.menuText === '1.5×', `the player's speed menu shows ${seen.menuText}`)

// The next clip plays at the same speed.
await realKey('n')
await waitFor(() => video().currentSrc !== firstSource && video().currentTime > 0.3, 15000)
assert(video().playbackRate === 1.5, `the next clip plays at ${video().playbackRate}`)
await seeing('speed-next-clip', lightText, markBox)

// Backspace: 1x again, and the mark goes.
await realKey('BackSpace')
await waitFor(() => video().playbackRate === 1, 5000)
await waitFor(() => !document.querySelector('.player-mark'), 3000)
seen.markGone = (await seeing('speed-normal', blackBand, markBox)).mean

// B at the playing moment, B again a second and a half later: a loop.
await waitFor(() => video().currentTime > 2, 10000)
await realKey('b')
const start = (await waitFor('.player-note', 3000)).textContent.trim()
assert(/^Loop from \d:\d\d\.\d/.test(start), `note after the first B: ${start}`)
const a = video().currentTime
await waitFor(() => video().currentTime > a + 1.5, 10000)
await realKey('b')
const set = await waitFor(() => /^Loop (\d+):(\d+\.\d) – (\d+):(\d+\.\d)$/.exec(document.querySelector('.player-note')?.textContent.trim() ?? ''), 3000)
const [from, to] = [Number(set[1]) * 60 + Number(set[2]), Number(set[3]) * 60 + Number(set[4])]
seen.loop = [from, to]
assert(to - from > 1, `loop ${from} – ${to}`)

// It plays between A and B, over and over.
const samples = []
let wraps = 0
while (wraps < 3) {
  await sleep(100)
  const now = video().currentTime
  if (samples.length && now < samples.at(-1) - 0.5) wraps++
  samples.push(now)
  assert(samples.length < 300, `the loop came round ${wraps} times in 30 s`)
}
const outside = samples.filter((t) => t < from - 0.2 || t > to + 0.6)
seen.samples = [samples.length, Math.min(...samples), Math.max(...samples)].map((v) => Math.round(v * 100) / 100)
assert(outside.length === 0, `played outside ${from} – ${to}: ${outside}`)

// Drawn on the progress bar in its colour, with the controls shown.
const band = await waitFor('.loop-band')
const bandBox = boxOf(band)
const bar = document.querySelector('.xgplayer-progress-outer').getBoundingClientRect()
const player = root().getBoundingClientRect()
const restSpot = [Math.round(player.left + player.width / 2), Math.round(player.top + player.height / 3)]
async function controlsShown() {
  await realHover([restSpot[0] + 3, restSpot[1]])
  await realHover(restSpot)
  await waitFor(() => !root().classList.contains('xgplayer-inactive'), 5000)
}
await controlsShown()
seen.band = (await seeing('loop-drawn', loopColour, bandBox)).mean
const besideBand = [Math.round(bar.left + bar.width * 0.8), bandBox[1], bandBox[2], bandBox[3]]
seen.besideBand = (await look('loop-beside', besideBand)).mean
assert(notLoopColour({ mean: seen.besideBand }), `the bar beside the loop is in its colour: ${seen.besideBand}`)

// A click on the bar past B clears the loop; the clip plays on from there.
const target = [Math.round(bar.left + bar.width * 0.8), Math.round(bar.top + bar.height / 2)]
await realClick(target)
await waitFor(() => !document.querySelector('.loop-band'), 5000)
await waitFor(() => video().currentTime > to + 5, 10000)
const after = video().currentTime
await sleep(1000)
assert(video().currentTime > after, 'the clip went back after the loop was cleared')
await controlsShown()
seen.cleared = (await seeing('loop-cleared', notLoopColour, bandBox)).mean

// The key sheet tells the new keys, and all of it fits the window.
await realKey('question')
const sheet = await waitFor('.key-sheet')
const placed = sheet.getBoundingClientRect()
seen.sheet = [placed.left, placed.top, placed.right, placed.bottom].map(Math.round)
assert(placed.top >= 0 && placed.left >= 0 && placed.bottom <= innerHeight && placed.right <= innerWidth, `the key sheet lies at ${seen.sheet} in a window of ${innerWidth}x${innerHeight}`)
const rows = [...sheet.querySelectorAll('.key-sheet-row')].map((row) =>
  [...row.querySelectorAll('.key-cap, .key-action')].map((cell) => cell.textContent.trim()).join(' '),
)
for (const row of ['[ ] Slower or faster', 'Backspace \\ Back to normal speed', 'R Repeat the current clip', 'B A-B loop']) {
  assert(rows.some((shown) => shown.startsWith(row)), `no row "${row}" on the key sheet: ${rows}`)
}
await seeing('key-sheet', darkPanel, boxOf(sheet))
await realKey('Escape')
await waitFor(() => !document.querySelector('.key-sheet'))
return seen
