// Bench scenario (bench/ui/run.sh): the playlist panel over a library of
// 20,000 clips. Times are taken from just before the click to the frame
// after the rows are in the page (two animation frames after the change).
const RUNS = 5
const rowsBox = () => document.querySelector('.playlist-panel .playlist-rows')
const spacerBelow = () => parseFloat(rowsBox()?.style.paddingBottom || '0')
const firstTitle = () => document.querySelector('.playlist-panel .playlist-item')?.textContent.trim()
const painted = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}

// Frame gaps while the runs go on: the window must not freeze.
let longestFrame = 0
let longestFrameDuring = ''
let phase = 'start'
let lastFrame = performance.now()
let watching = true
const watchFrames = (now) => {
  if (now - lastFrame > longestFrame) {
    longestFrame = now - lastFrame
    longestFrameDuring = phase
  }
  lastFrame = now
  if (watching) requestAnimationFrame(watchFrames)
}

// Polls a condition once per task turn, so that the moment it turns true is seen at once.
async function until(condition, timeout = 30000) {
  const deadline = performance.now() + timeout
  while (!condition()) {
    if (performance.now() > deadline) {
      const panel = document.querySelector(".playlist-panel")
      throw new Error(`timed out waiting for ${condition} (panel: ${Boolean(panel)}, filter: ${Boolean(document.querySelector(".filter-section"))}, chips: ${document.querySelectorAll(".filter-chip").length}, rows: ${document.querySelectorAll(".playlist-item").length})`)
    }
    await new Promise((resolve) => setTimeout(resolve, 0))
  }
}

let maxDrawn = 0
const countDrawn = () => {
  maxDrawn = Math.max(maxDrawn, document.querySelectorAll('.playlist-panel .playlist-item').length)
}

// No clip folder is set: put the settings dialog that start-up opens aside.
await sleep(1500)
if (visible('.settings-dialog')) {
  await click('.settings-cancel')
  await waitFor(() => !visible('.settings-dialog'))
}

const bareList = []
const bareFilter = []
for (let i = 0; i < RUNS; i++) {
  let t = performance.now()
  const all = await call('AppService', 'GetVideoList')
  bareList.push(performance.now() - t)
  assert(all.length === 20000, `library holds ${all.length}`)
  t = performance.now()
  await call('AppService', 'GetFilteredVideos', [{ category_id: 1, tag_ids: [1] }], 0)
  bareFilter.push(performance.now() - t)
}

lastFrame = performance.now()
requestAnimationFrame(watchFrames)
const open = []
const firstRows = []
const chip = []
const chipFor = (name) =>
  [...document.querySelectorAll('.playlist-panel .filter-chip')].find((element) => element.textContent.trim() === name)

for (let i = 0; i < RUNS; i++) {
  // Narrow the play list to three clips and close the panel, so that the
  // next opening has to bring back (and draw) the whole library.
  phase = 'narrowing the list'
  await click('.control-playlist')
  await until(() => spacerBelow() > 100000)
  await click('.playlist-panel .filter-toggle')
  await until(() => chipFor('Rare'))
  chipFor('Rare').click()
  await until(() => rowsBox() && spacerBelow() === 0 && firstTitle() === 'clip-00005')
  await click('.playlist-panel .close-button')
  await until(() => !document.querySelector('.playlist-panel'))
  await painted()

  phase = 'opening'
  let t = performance.now()
  document.querySelector('.control-playlist').click()
  // First the panel with the list it is handed, then the reloaded library.
  await until(() => firstTitle() === 'clip-00005')
  await painted()
  firstRows.push(performance.now() - t)
  await until(() => spacerBelow() > 100000)
  countDrawn()
  await painted()
  open.push(performance.now() - t)

  // Beach is on every even clip: 10,000 rows in place of 20,000.
  await click('.playlist-panel .filter-toggle')
  await until(() => chipFor('Beach'))
  await painted()
  const before = spacerBelow()
  phase = 'chip click'
  t = performance.now()
  chipFor('Beach').click()
  await until(() => spacerBelow() > 1000 && spacerBelow() < before * 0.75 && firstTitle() === 'clip-00002')
  countDrawn()
  await painted()
  chip.push(performance.now() - t)
  await click('.playlist-panel .close-button')
  await until(() => !document.querySelector('.playlist-panel'))
}
watching = false

return { rows: 20000, firstRows, open, chip, bareList, bareFilter, longestFrame, longestFrameDuring, maxDrawn }
