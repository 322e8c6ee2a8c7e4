// Bench scenario (bench/ui/first_opening.sh): the playlist panel's first
// opening after start against later openings in the same run, each clicked
// with the real pointer through X. An opening is timed from the moment the
// page takes the pointer's press to the frame that paints the reloaded list
// (the panel's own mark on the timeline); `panel` is when the panel was in
// the page, before its list came back. FIRST_CLICK_AT: 'first-screen' clicks
// as soon as the first screen is painted, a number clicks that many
// milliseconds after the page began to load.
const FIRST_CLICK_AT = '@FIRST_CLICK_AT@'
const LATER_OPENINGS = 4
const OPENED = 'tessel-playlist-opened'
const opened = () => performance.getEntriesByName(OPENED).length
const spinnerShown = () => Boolean(document.querySelector('.playlist-panel .el-loading-mask:not([style*="display: none"])'))

let pressedAt = null
let panelAt = null
window.addEventListener('pointerdown', () => (pressedAt = performance.now()), true)
new MutationObserver(() => {
  if (panelAt === null && document.querySelector('.playlist-panel')) panelAt = performance.now()
}).observe(document.body, { childList: true, subtree: true })

async function openByHand() {
  const before = opened()
  pressedAt = null
  panelAt = null
  let spinner = false
  await realClick('.control-playlist')
  await waitFor(() => {
    spinner ||= spinnerShown()
    return opened() > before
  }, 60000)
  assert(pressedAt !== null, 'the page saw no press of the pointer')
  return { ms: performance.getEntriesByName(OPENED).at(-1).startTime - pressedAt, panel: panelAt - pressedAt, spinner }
}

async function closePanel() {
  await click('.playlist-panel .close-button')
  await waitFor(() => !document.querySelector('.playlist-panel'))
  await sleep(400)
}

const firstFrame = await waitFor(() => performance.getEntriesByName('tessel-first-frame')[0], 30000)
if (FIRST_CLICK_AT === 'first-screen') {
  await waitFor('.control-playlist')
} else {
  await sleep(Math.max(0, Number(FIRST_CLICK_AT) - performance.now()))
}
const clickedAt = performance.now()
const first = await openByHand()
const rows = document.querySelectorAll('.playlist-panel .playlist-item').length
await closePanel()
const later = []
for (let i = 0; i < LATER_OPENINGS; i++) {
  later.push(await openByHand())
  await closePanel()
}
const library = (await call('AppService', 'GetVideoList')).length
return { at: FIRST_CLICK_AT, library, rows, firstFrame: firstFrame.startTime, clickedAt, first, later }
