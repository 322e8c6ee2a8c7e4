// Runs alone
// Timeout: 120
// What is playing and the player's keys, through X: the clip's title and
// folder show over the top of the player while its controls do and go when
// they fade; Up shows the volume level on the player; M mutes and unmutes,
// 0 clears the rating, Shift+Right seeks a minute on. The clip is 16:5, so
// that the title and the level lie over the black band above the picture.
const video = () => document.querySelector('#player video')
const root = () => document.querySelector('#player')
const clipRecord = async () => (await call('AppService', 'GetVideoList'))[0]

// White text on a dark shade over the black band (a mean of about 20 to
// 25); the band alone (0; text half faded is still about 9).
const lightText = (l) => Math.min(...l.mean) > 12 && l.chroma < 0.1
const blackBand = (l) => Math.max(...l.mean) < 2

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 20000)
const seen = {}

await realKey('l')
await waitFor('.playlist-item')
await realClick('.playlist-item')
await waitFor(() => video()?.currentTime > 0.3, 15000)
await realKey('l')
await waitFor(() => !document.querySelector('.playlist-panel'))

// The pointer over the player brings its controls, and the title with them.
await realHover('.player-container')
await waitFor(() => !root().classList.contains('xgplayer-inactive'), 5000)
const caption = await waitFor('.player-caption:not(.faded)')
assert(
  (await text('.caption-title')).startsWith('An evening walk along the harbour') &&
    (await text('.caption-folder')) === 'trips/harbour',
  `caption: ${caption.textContent}`,
)
const captionBox = (() => {
  const r = document.querySelector('.caption-title').getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
})()
seen.captionShown = (await seeing('caption-shown', lightText, captionBox)).mean

// Its lines break between words, never inside one.
const title = document.querySelector('.caption-title')
const words = [...title.textContent.trim().matchAll(/\S+/g)]
const lineTops = new Set()
for (const word of words) {
  const range = document.createRange()
  range.setStart(title.firstChild, title.firstChild.textContent.indexOf(word[0], word.index))
  range.setEnd(title.firstChild, range.startOffset + word[0].length)
  const rects = range.getClientRects()
  assert(rects.length === 1, `the word "${word[0]}" is broken over ${rects.length} lines`)
  lineTops.add(Math.round(rects[0].top))
}
seen.titleLines = lineTops.size
assert(seen.titleLines > 1, 'the long title fits one line: nothing to break')

// Left alone while the clip plays, the controls fade and the title with them.
await waitFor(() => root().classList.contains('xgplayer-inactive'), 8000)
await waitFor('.player-caption.faded')
seen.captionFaded = (await seeing('caption-faded', blackBand, captionBox)).mean

// Up raises the volume by 5 % and shows the level on the player for a second.
const volumeBefore = video().volume
let level = null
for (let attempt = 0; attempt < 6 && !level; attempt++) {
  await realKey('Up')
  const box = await waitFor('.volume-level', 2000)
  const r = box.getBoundingClientRect()
  const text = box.textContent.trim()
  // A look can take longer than the level shows on a busy machine: another press then.
  const shot = await look(`volume-${attempt}`, [r.left, r.top, r.width, r.height].map(Math.round))
  if (lightText(shot)) level = { text, shot }
}
assert(level, 'X never showed the volume level after Up')
seen.volumeText = level.text
seen.volumeShown = level.shot.mean
assert(/^Volume \d+ %$/.test(level.text), `level text: ${level.text}`)
assert(video().volume > volumeBefore + 0.04, `volume ${volumeBefore} became ${video().volume}`)
await waitFor(() => !document.querySelector('.volume-level'), 3000)

// M mutes and unmutes.
await realKey('m')
await waitFor(() => video().muted, 3000)
await realKey('m')
await waitFor(() => !video().muted, 3000)

// 0 clears the rating that 3 gave.
await realKey('3')
await waitFor(async () => (await clipRecord()).quality_score === 3, 5000)
await realKey('0')
await waitFor(async () => (await clipRecord()).quality_score === 0, 5000)

// Shift+Right seeks a minute on.
const before = video().currentTime
await realKey('shift+Right')
await waitFor(() => video().currentTime > before + 55, 5000).catch(() => {
  throw new Error(`Shift+Right: ${before} became ${video().currentTime}`)
})
seen.seeked = [Math.round(before), Math.round(video().currentTime)]
return seen
