// Bench scenario (bench/ui/pictures.sh): the playlist over 20,000 clips in
// the pictures view and in the titles view, taken in turns. Times run from
// just before the click (or the scroll jump) to the frame after the rows are
// in the page.
const RUNS = 5
const JUMPS = [0.15, 0.4, 0.65, 0.9, 0.05]
const list = () => document.querySelector('.playlist-panel .playlist-items')
const rowsBox = () => document.querySelector('.playlist-panel .playlist-rows')
const spacerBelow = () => parseFloat(rowsBox()?.style.paddingBottom || '0')
const firstIndex = () => Number(document.querySelector('.playlist-panel .playlist-item')?.dataset.index ?? -1)
const painted = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
const inPictures = () => Boolean(document.querySelector('.playlist-panel .view-toggle.pictures'))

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

async function until(condition, timeout = 30000) {
  const deadline = performance.now() + timeout
  while (!condition()) {
    if (performance.now() > deadline) throw new Error(`timed out waiting for ${condition}`)
    await new Promise((resolve) => setTimeout(resolve, 0))
  }
}

// The start-up scan walks 20,000 files: let it end before measuring.
await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 20000, 120000)
await sleep(2000)

async function openPanel() {
  document.querySelector('.control-playlist').click()
  await until(() => rowsBox() && spacerBelow() > 100000 && firstIndex() === 0)
}
async function closePanel() {
  await click('.playlist-panel .close-button')
  await until(() => !document.querySelector('.playlist-panel'))
}
async function useView(pictures) {
  await openPanel()
  if (inPictures() !== pictures) {
    document.querySelector('.playlist-panel .view-toggle').click()
    await until(() => inPictures() === pictures)
  }
  await closePanel()
  await painted()
}

lastFrame = performance.now()
requestAnimationFrame(watchFrames)
const open = { pictures: [], titles: [] }
const scroll = { pictures: [], titles: [] }
for (let run = 0; run < RUNS; run++) {
  const order = run % 2 === 0 ? ['pictures', 'titles'] : ['titles', 'pictures']
  for (const view of order) {
    await useView(view === 'pictures')
    phase = `opening (${view})`
    let t = performance.now()
    await openPanel()
    await painted()
    open[view].push(performance.now() - t)

    for (const fraction of JUMPS) {
      phase = `scrolling (${view})`
      const before = firstIndex()
      const element = list()
      t = performance.now()
      element.scrollTop = Math.floor(element.scrollHeight * fraction)
      await until(() => firstIndex() !== before && Math.abs(firstIndex() / 20000 - fraction) < 0.05)
      await painted()
      scroll[view].push(performance.now() - t)
    }
    await closePanel()
  }
}
watching = false

// What the user sees in the end: pictures in the rows in view.
await useView(true)
await openPanel()
await sleep(3000)
const picturesShown = [...document.querySelectorAll('.playlist-panel .picture-row img')].filter(
  (image) => image.complete && image.naturalWidth > 0,
).length
await screenshot('pictures-20k')
return { rows: 20000, runs: RUNS, jumps: JUMPS.length, open, scroll, picturesShown, longestFrame, longestFrameDuring }
