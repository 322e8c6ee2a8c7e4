// Runs alone
// Timeout: 120
// The playlist panel opens on the current row, far down a list of 1,000
// clips: a clip near the end plays, the panel is closed and opened again with
// the real pointer, and X shows the current row's highlight inside the list
// from the first frame that shows the panel, in the titles view and in the
// pictures view.
const CURRENT = 'clip-0950'
const list = () => document.querySelector('.playlist-items')
const video = () => document.querySelector('#player video')
const rowFor = (title) => [...document.querySelectorAll('.playlist-item')].find((row) => row.textContent.trim() === title)
const boxOf = (element) => {
  const r = element.getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}
// The current row's ground (#3a414b, grey-blue) with its light title on it,
// against the panel's #1e1e1e.
const currentRowGround = (l) => l.mean[2] > l.mean[0] + 8 && l.mean[0] > 50 && l.mean[0] < 120
const pointerAway = () => realHover('.panel-title')

// The first frame that draws the panel: where its list stands then.
function watchFirstPanelFrame() {
  return new Promise((resolve) => {
    const frame = () => {
      const active = document.querySelector('.playlist-item.active')
      if (list() && active) {
        const listBox = list().getBoundingClientRect()
        const rowBox = active.getBoundingClientRect()
        resolve({ scrollTop: list().scrollTop, inView: rowBox.top >= listBox.top && rowBox.bottom <= listBox.bottom })
      } else {
        requestAnimationFrame(frame)
      }
    }
    requestAnimationFrame(frame)
  })
}

async function openOnCurrentRow(name) {
  await waitFor(() => !document.querySelector('.playlist-panel'))
  const firstFrame = watchFirstPanelFrame()
  await realClick('.control-playlist')
  const seenFirst = await firstFrame
  assert(seenFirst.inView && seenFirst.scrollTop > 1000, `${name}: the first frame of the panel: ${JSON.stringify(seenFirst)}`)
  await pointerAway()
  const row = await waitFor(() => document.querySelector('.playlist-item.active'))
  assert(row.textContent.includes(CURRENT), `${name}: the marked row is ${row.textContent.trim()}`)
  const rowBox = boxOf(row)
  const [, listTop, , listHeight] = boxOf(list())
  assert(rowBox[1] >= listTop && rowBox[1] + rowBox[3] <= listTop + listHeight, `${name}: row ${rowBox} outside the list`)
  // The row's right part: its title on the highlight, no picture.
  const titlePart = [rowBox[0] + rowBox[2] - 120, rowBox[1] + 2, 110, rowBox[3] - 4]
  const seen = await seeing(`${name}-current-row`, currentRowGround, titlePart)
  await look(`${name}-panel`, boxOf(document.querySelector('.playlist-panel')))
  return { scrollTop: Math.round(list().scrollTop), row: rowBox, mean: seen.mean }
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1000, 60000)
const seen = {}

// Play a clip near the end: the panel opens at the top with no current clip,
// the list is brought to that clip's row and the row is clicked.
await realClick('.control-playlist')
await waitFor('.playlist-item')
assert(list().scrollTop === 0, `opened at ${list().scrollTop} with no current clip`)
list().scrollTop = list().scrollHeight * 0.95
await waitFor(() => rowFor(CURRENT))
rowFor(CURRENT).scrollIntoView({ block: 'center' })
await sleep(300)
await realClick(`.playlist-item[data-index="${rowFor(CURRENT).dataset.index}"]`)
await waitFor(() => decodeURIComponent(video()?.src ?? '').endsWith(`${CURRENT}.mp4`), 20000).catch(() => {
  const active = document.querySelector('.playlist-item.active')?.textContent.trim()
  throw new Error(`playing ${video()?.src}, marked row ${active}`)
})
await realClick('.close-button')

seen.titles = await openOnCurrentRow('titles')

// The pictures view, opened afresh: the same row in view.
await realClick('.view-toggle')
await waitFor('.picture-row.active')
await realClick('.close-button')
seen.pictures = await openOnCurrentRow('pictures')
// Back to titles, as the settings file had it.
await realClick('.view-toggle')
await waitFor(() => !document.querySelector('.picture-row'))
return seen
