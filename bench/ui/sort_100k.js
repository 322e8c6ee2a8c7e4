// Bench scenario (bench/ui/sort.sh): choosing sort keys in the playlist
// panel over 100,000 clips. Each choice is timed from the click on the key
// to the frame after the reordered rows are in the page (two animation
// frames). The reference, interleaved in the same run, is the bare list's
// own repaint: a scroll by one screen, timed the same way.
const ROUNDS = 3
const KEYS = ['length', 'size', 'plays', 'last_played', 'file_date', 'rating', 'title', 'path', 'random', 'added']
const rowsBox = () => document.querySelector('.playlist-panel .playlist-rows')
const spacerBelow = () => parseFloat(rowsBox()?.style.paddingBottom || '0')
const listBox = () => document.querySelector('.playlist-panel .playlist-items')
const painted = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}

async function until(condition, timeout = 60000) {
  const deadline = performance.now() + timeout
  while (!condition()) {
    if (performance.now() > deadline) throw new Error(`timed out waiting for ${condition}`)
    await new Promise((resolve) => setTimeout(resolve, 0))
  }
}

let longestFrame = 0
let lastFrame = performance.now()
let watching = false
const watchFrames = (now) => {
  if (watching) longestFrame = Math.max(longestFrame, now - lastFrame)
  lastFrame = now
  requestAnimationFrame(watchFrames)
}
requestAnimationFrame(watchFrames)

await sleep(1500)
if (visible('.settings-dialog')) {
  await click('.settings-cancel')
  await until(() => !visible('.settings-dialog'))
}

// The bare round trips of the two answers a list load asks for.
const timed = async (fn) => {
  const t = performance.now()
  await fn()
  return performance.now() - t
}
const listMs = await timed(() => call('AppService', 'GetVideoList'))
const factsMs = await timed(() => call('AppService', 'GetClipFacts'))

async function openPanel() {
  await click('.control-playlist')
  await until(() => spacerBelow() > 1000000)
  await sleep(1500)
  await painted()
}

async function scrollOneScreen() {
  const list = listBox()
  const scrolled = new Promise((resolve) => list.addEventListener('scroll', resolve, { once: true }))
  const target = (list.scrollTop + list.clientHeight) % (list.scrollHeight - list.clientHeight)
  const t = performance.now()
  list.scrollTop = target === list.scrollTop ? 0 : target
  await scrolled
  await painted()
  return performance.now() - t
}

const firstRowText = () => document.querySelector('.playlist-panel .playlist-item')?.textContent
async function chooseKey(key) {
  if (!document.querySelector('.sort-choices')) {
    document.querySelector('.sort-button').click()
    await painted()
  }
  const t = performance.now()
  document.querySelector(`.sort-choices .sort-key-${key}`).click()
  await painted()
  return performance.now() - t
}

const first = Object.fromEntries(KEYS.map((key) => [key, []]))
const again = []
const bare = []
await openPanel()
for (let round = 0; round < ROUNDS; round++) {
  watching = true
  for (const key of KEYS) {
    bare.push(await scrollOneScreen())
    first[key].push(await chooseKey(key))
  }
  for (const key of KEYS) {
    bare.push(await scrollOneScreen())
    again.push(await chooseKey(key))
  }
  watching = false
  assert(firstRowText(), 'no rows after sorting')
  // A fresh list: the next round sorts again.
  await click('.playlist-panel .close-button')
  await until(() => !document.querySelector('.playlist-panel'))
  await openPanel()
}

return { rows: 100000, listMs, factsMs, first, again, bare, longestFrame }
