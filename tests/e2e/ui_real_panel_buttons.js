// Runs alone
// Timeout: 300
// The buttons of the control bar and of the side panels, clicked with the
// real pointer, with X's picture checked after each: the panels come and go
// over the clip, the filter section opens and closes, the play order's mark
// moves, the pictures view shows the clips' pictures, previous and next
// change the clip's colours, the orientation button turns the picture, and
// a click on the bar's bare surface closes both panels.
// Clips: a-plain (the test pattern) and b-red (the same, tinted red).
const video = () => document.querySelector('#player video')
const playingFile = () => decodeURIComponent(video()?.src ?? '').split('/').pop()
const record = async (title) => (await call('AppService', 'GetVideoList')).find((clip) => clip.title === title)
const boxOf = (selector) => {
  const r = document.querySelector(selector).getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}
const picture = () => {
  const [x, y, w, h] = boxOf('#player')
  return [x, y + 80, w, h - 160]
}
const leftStrip = () => {
  const [x, y, w, h] = boxOf('#player')
  const uprightMargin = (w - (h * 9) / 16) / 2
  return [x + Math.round(uprightMargin / 4), y + Math.round(h / 3), Math.round(uprightMargin / 2), Math.round(h / 3)]
}

const redClip = (l) => l.chroma > 0.2 && l.mean[0] > l.mean[1] + 60
const plainClip = (l) => l.chroma > 0.2 && l.mean[0] < l.mean[1] + 30
const blackBand = (l) => Math.max(...l.mean) < 20
// A button marked or under the pointer: blue on a faint blue ground.
const blue = (l) => l.mean[2] > l.mean[0] + 12
// Share of the pixels that differ between the same region of two shots.
async function differingShare(a, b, region) {
  return (await differing(a, b, region)) / (region[2] * region[3])
}
// Moves the pointer off the panels' buttons, so that no hover colour stays.
const pointerAway = () => realHover('.panel-title')

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 20000)
const seen = {}

// The playlist button opens the panel over the empty player; a row plays.
await realClick('.control-playlist')
await waitFor('.playlist-item')
const playlistBox = boxOf('.playlist-panel')
seen.playlist = (await seeing('playlist-open', darkPanel, playlistBox)).mean
await realClick('.playlist-item')
await waitFor(() => playingFile() === 'a-plain.mp4' && video().currentTime > 0.3, 15000)

// The filter button opens the filter section above the rows, and closes it.
await pointerAway()
const listBox = boxOf('.playlist-items')
const beforeFilter = await look('filter-before', listBox)
await realClick('.filter-toggle')
await waitFor('.filter-section .filter-rating')
await pointerAway()
const filterOpen = await waitFor(async () => {
  const l = await look('filter-open', listBox)
  return (await differingShare(beforeFilter, l, listBox)) > 0.02 && l
}, 20000)
await realClick('.filter-toggle')
await waitFor(() => !document.querySelector('.filter-section'))
await pointerAway()
await waitFor(async () => (await differingShare(beforeFilter, await look('filter-closed', listBox), listBox)) < 0.01, 20000)
seen.filterSection = (await differingShare(beforeFilter, filterOpen, listBox)).toFixed(3)

// The play order buttons: the chosen one shows blue, the other grey.
for (const [chosen, other, mode] of [
  ['.mode-random', '.mode-sequential', 'random'],
  ['.mode-sequential', '.mode-random', 'sequential'],
]) {
  await realClick(chosen)
  await waitFor(`${chosen}.active`)
  await pointerAway()
  seen[mode] = (await seeing(`order-${mode}`, blue, chosen)).mean
  const otherLook = await look(`order-${mode}-other`, other)
  assert(!blue(otherLook), `${other} still looks chosen: ${JSON.stringify(otherLook)}`)
}

// The view switch shows each clip's picture in its row, and back to titles.
// The last row is not the playing clip's, which is marked in grey-blue.
const lastRow = () => {
  const r = [...document.querySelectorAll('.playlist-item')].at(-1).getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}
await realClick('.view-toggle')
await waitFor('.picture-row')
await pointerAway()
seen.pictures = (await waitForLook('pictures-view', (l) => l.chroma > 0.1, lastRow(), 40000)).chroma
await realClick('.view-toggle')
await waitFor(() => !document.querySelector('.picture-row'))
await pointerAway()
seen.titles = (await seeing('titles-view', (l) => l.chroma < 0.05, lastRow())).chroma

// The close button takes the panel away: the clip shows where it was.
await realClick('.close-button')
await waitFor(() => !document.querySelector('.playlist-panel'))
await seeing('playlist-closed', clipShown, playlistBox)

// The categories button opens the category manager; its close button closes it.
await realClick('.control-category')
await waitFor('.category-manage')
const categoryBox = boxOf('.category-manage')
seen.categories = (await seeing('categories-open', darkPanel, categoryBox)).mean
await realClick('.manage-close')
await waitFor(() => !document.querySelector('.category-manage'))
await seeing('categories-closed', clipShown, categoryBox)

// A click on the bare bar closes both panels.
await realClick('.control-playlist')
await realClick('.control-category')
await waitFor(() => document.querySelector('.playlist-panel') && document.querySelector('.category-manage'))
await seeing('both-open', darkPanel, playlistBox)
await seeing('both-open-left', darkPanel, categoryBox)
const [barX, barY, , barHeight] = boxOf('.control-panel')
await realClick([barX + 20, barY + Math.round(barHeight / 2)])
await waitFor(() => !document.querySelector('.playlist-panel') && !document.querySelector('.category-manage'))
await seeing('bar-closed-right', clipShown, playlistBox)
await seeing('bar-closed-left', clipShown, categoryBox)

// A bar button turns blue under the pointer.
await realHover('.control-settings')
seen.hover = (await seeing('hover', blue, '.control-settings')).mean

// Next and previous change the clip, and X shows its colours.
for (const [button, file, shows] of [
  ['.control-next', 'b-red.mp4', redClip],
  ['.control-prev', 'a-plain.mp4', plainClip],
]) {
  await realClick(button)
  await waitFor(() => playingFile() === file && video().currentTime > 0.3, 15000).catch(() => {
    throw new Error(`${button}: playing ${playingFile()}, wanted ${file}`)
  })
  seen[button] = (await seeing(`step-${button.slice(1)}`, shows, picture())).mean
}

// The orientation button turns the picture upright, and flat again.
await seeing('flat', clipShown, leftStrip())
await realClick('.control-orientation')
await waitFor(async () => (await record('a-plain')).vertical_screen === 1, 5000)
seen.upright = (await seeing('upright', blackBand, leftStrip())).mean
await realClick('.control-orientation')
await waitFor(async () => (await record('a-plain')).vertical_screen === 0, 5000)
await seeing('flat-again', clipShown, leftStrip())

const whole = await look('end')
assert(whole.backgroundShare < 0.3, `the window is in its background colour at the end: ${whole.backgroundShare}`)
return seen
