// Runs alone
// Timeout: 300
// Every shortcut key from the real keyboard, with X's picture of the window
// checked after each: the panels show their own ground where the clip was,
// a paused clip's picture stands still, N and P change the clip's colours,
// the stars turn gold, V turns the picture, F fills the screen, ? dims the
// window under the key sheet. Clips: a-plain (the test pattern) and b-red
// (the same, tinted red).
const video = () => document.querySelector('#player video')
const playingFile = () => decodeURIComponent(video()?.src ?? '').split('/').pop()
const record = async (title) => (await call('AppService', 'GetVideoList')).find((clip) => clip.title === title)
// The playing clip's record (on a busy machine a clip may end, and the next one play, meanwhile).
const playingRecord = () => record(playingFile().replace(/\.mp4$/, ''))
const boxOf = (selector) => {
  const r = document.querySelector(selector).getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}
// The clip's picture, clear of the letterbox bands and of the player's bar.
const picture = () => {
  const [x, y, w, h] = boxOf('#player')
  return [x, y + 80, w, h - 160]
}
// A strip at the left of the picture: inside it while the clip lies flat,
// in the black beside it once the clip is turned upright.
const leftStrip = () => {
  const [x, y, w, h] = boxOf('#player')
  const uprightMargin = (w - (h * 9) / 16) / 2
  return [x + Math.round(uprightMargin / 4), y + Math.round(h / 3), Math.round(uprightMargin / 2), Math.round(h / 3)]
}

const redClip = (l) => l.chroma > 0.2 && l.mean[0] > l.mean[1] + 60
const plainClip = (l) => l.chroma > 0.2 && l.mean[0] < l.mean[1] + 30
const blackBand = (l) => Math.max(...l.mean) < 20
const controlBar = (l) => l.chroma < 0.1 && l.mean.every((c) => Math.abs(c - 0x2c) < 25)

// Two looks a second apart: whether X's picture of the clip moved between
// them. The left of the picture holds the pattern's moving band and none of
// the player's own pause and play marks.
async function pictureMoves(name) {
  const [x, y, w, h] = picture()
  const region = [x, y, Math.round(w * 0.4), h]
  const first = await look(`${name}-a`, region)
  await sleep(1000)
  const second = await look(`${name}-b`, region)
  return (await differing(first, second, region)) > 0
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 20000)
const seen = {}

// L opens the playlist: its region turns from the empty player to the panel.
await realKey('l')
await waitFor('.playlist-item')
const panelBox = boxOf('.playlist-panel')
seen.playlistOpen = (await seeing('l-open', darkPanel, panelBox)).mean
await realClick('.playlist-item')
await waitFor(() => playingFile() === 'a-plain.mp4' && video().currentTime > 0.3, 15000)
await realKey('l')
await waitFor(() => !document.querySelector('.playlist-panel'))
seen.playlistClosed = (await seeing('l-closed', clipShown, panelBox)).chroma

// Space pauses: the picture stands still; Space again plays: it moves.
assert(await waitFor(() => pictureMoves('playing'), 20000), 'the playing clip does not move on X')
await realKey('space')
await waitFor(() => video().paused, 5000)
await waitFor(async () => !(await pictureMoves('paused')), 20000).catch(() => {
  throw new Error('X still shows the clip moving after Space paused it')
})
await realKey('space')
await waitFor(() => !video().paused, 5000)
await waitFor(() => pictureMoves('resumed'), 20000)

// N and P (and Page Down, Page Up) step through the list: X shows the other clip's colours.
const steps = [
  ['n', 'b-red.mp4', redClip],
  ['p', 'a-plain.mp4', plainClip],
  ['Next', 'b-red.mp4', redClip],
  ['Prior', 'a-plain.mp4', plainClip],
]
for (const [key, file, shows] of steps) {
  await realKey(key)
  await waitFor(() => playingFile() === file && video().currentTime > 0.3, 15000).catch(() => {
    throw new Error(`${key}: playing ${playingFile()}, wanted ${file}`)
  })
  seen[key] = (await seeing(`step-${key}`, shows, picture())).mean
}

// The arrows seek by ten seconds and set the volume by 5 %; the picture stays on X.
const arrows = [
  ['Right', () => video().currentTime, (before, after) => after > before + 5],
  ['Left', () => video().currentTime, (before, after) => after < before - 5],
  ['Up', () => video().volume, (before, after) => after > before + 0.04],
  ['Down', () => video().volume, (before, after) => after < before - 0.04],
]
await waitFor(() => video().currentTime > 1, 10000)
for (const [key, read, moved] of arrows) {
  const before = read()
  await realKey(key)
  await waitFor(() => moved(before, read()), 5000).catch(() => {
    throw new Error(`${key}: ${before} became ${read()}`)
  })
}
await seeing('arrows', clipShown, picture())

// 3 rates the clip: on X the first three stars turn gold, the last two stay grey.
await realKey('3')
await waitFor(async () => (await playingRecord()).quality_score === 3, 5000)
seen.goldStars = (await seeing('stars-rated', gold, starsBox(1, 3))).mean
const greyStars = await look('stars-unrated', starsBox(4, 5))
assert(!gold(greyStars), `stars 4 and 5 look gold: ${JSON.stringify(greyStars)}`)

// V turns the picture upright: the strip beside it goes black; V again lays it flat.
await seeing('flat', clipShown, leftStrip())
await realKey('v')
await waitFor(async () => (await playingRecord()).vertical_screen === 1, 5000)
seen.upright = (await seeing('upright', blackBand, leftStrip())).mean
await realKey('v')
await waitFor(async () => (await playingRecord()).vertical_screen === 0, 5000)
await seeing('flat-again', clipShown, leftStrip())

// C opens the category manager over the left of the clip; C closes it.
await realKey('c')
await waitFor('.category-manage')
const categoryBox = boxOf('.category-manage')
seen.categories = (await seeing('c-open', darkPanel, categoryBox)).mean
await realKey('c')
await waitFor(() => !document.querySelector('.category-manage'))
await seeing('c-closed', clipShown, categoryBox)

// F fills the screen with the clip, the control bar gone; F again brings the window back.
const barBox = boxOf('.control-panel')
await seeing('bar', controlBar, barBox)
await realKey('f')
await waitFor(() => call('TesselTest', 'IsFullscreen'), 5000)
const full = await seeing('fullscreen', (l) => l.width >= 1900 && l.height >= 1000 && clipShown(l))
const bottom = await look('fullscreen-bottom', [0, full.height - 60, full.width, 60])
assert(!controlBar(bottom), `the control bar still shows in fullscreen: ${JSON.stringify(bottom)}`)
await realKey('f')
await waitFor(async () => !(await call('TesselTest', 'IsFullscreen')), 5000)
await seeing('windowed-bar', controlBar, barBox)

// ? and F1 show the key sheet over a dimmed window; Escape takes it away
// without the boss screen.
const corner = () => {
  const [x, y, w] = picture()
  return [x + Math.round(w / 2) - 40, y + 10, 80, 80]
}
const brightness = (l) => l.mean[0] + l.mean[1] + l.mean[2]
const lit = await look('undimmed', corner())
for (const key of ['question', 'F1']) {
  await realKey(key)
  await waitFor('.key-sheet')
  await seeing(`sheet-${key}`, darkPanel, '.key-sheet')
  const dimmed = await seeing(`dimmed-${key}`, (l) => brightness(l) < brightness(lit) * 0.7, corner())
  await realKey('Escape')
  await waitFor(() => !document.querySelector('.key-sheet'))
  await seeing(`sheet-gone-${key}`, (l) => brightness(l) > brightness(lit) * 0.85, corner())
  assert(!document.querySelector('.boss-mask'), `Escape that closed the sheet (${key}) opened the boss screen`)
  seen[key] = [lit.mean, dimmed.mean]
}
const whole = await look('end')
assert(whole.backgroundShare < 0.3, `the window is in its background colour at the end: ${whole.backgroundShare}`)
await seeing('end-picture', clipShown, picture())
return seen
