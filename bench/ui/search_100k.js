// Bench scenario (bench/ui/run.sh): typing in the playlist's search field
// over a library of 100,000 clips. Each keystroke is timed from just before
// the field's input event to the frame after the narrowed rows are in the
// page (two animation frames after the change). The reference, measured
// in the same run and interleaved with the keystrokes, is the bare list's
// own repaint: a scroll of the unsearched list by one screen, timed the
// same way from the scroll to the frame after its rows are in the page.
const ROUNDS = 5
const WORD = 'beach 01'
const rowsBox = () => document.querySelector('.playlist-panel .playlist-rows')
const spacerBelow = () => parseFloat(rowsBox()?.style.paddingBottom || '0')
const listBox = () => document.querySelector('.playlist-panel .playlist-items')
const firstTitle = () => document.querySelector('.playlist-panel .playlist-item')?.textContent.trim()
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

// Frame gaps while typing: the window must not freeze.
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

// Opening the panel reloads the library; the user starts typing once the
// reloaded list is there, a second later.
async function openPanel() {
  await click('.control-playlist')
  await until(() => spacerBelow() > 1000000)
  await call('AppService', 'GetVideoList')
  await sleep(1000)
  await painted()
}

await openPanel()
let field = document.querySelector('.search-field input')
field.focus()

async function typeTo(text) {
  const t = performance.now()
  field.value = text
  field.dispatchEvent(new Event('input', { bubbles: true }))
  await painted()
  return performance.now() - t
}

// The browser's own scroll event, as a wheel or a drag gives it, redraws the
// rows. A scroll event sent by hand would be followed by the browser's one a
// frame later, whose redraw would then be charged to the next keystroke.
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

const firstKey = []
const keys = []
const clearing = []
const bare = []
for (let round = 0; round < ROUNDS; round++) {
  bare.push(await scrollOneScreen())
  watching = true
  // The first keystroke on a list may still fold part of its titles and
  // paths, if the idle time since the panel opened did not suffice.
  firstKey.push(await typeTo(WORD.slice(0, 1)))
  for (let length = 2; length <= WORD.length; length++) {
    keys.push(await typeTo(WORD.slice(0, length)))
    bare.push(await scrollOneScreen())
  }
  // Backspaces back to one letter, then the field cleared.
  for (let length = WORD.length - 1; length >= 1; length--) {
    keys.push(await typeTo(WORD.slice(0, length)))
    bare.push(await scrollOneScreen())
  }
  clearing.push(await typeTo(''))
  watching = false
  await until(() => spacerBelow() > 1000000)
  assert(firstTitle(), 'no rows after clearing')
  // A fresh list, as after a reload: the next first keystroke folds again.
  await click('.playlist-panel .close-button')
  await until(() => !document.querySelector('.playlist-panel'))
  await openPanel()
  field = document.querySelector('.search-field input')
  field.focus()
}
const narrowed = await (async () => {
  await typeTo(WORD)
  const rows = document.querySelectorAll('.playlist-panel .playlist-item').length
  return { firstTitle: firstTitle(), drawn: rows }
})()

return { rows: 100000, word: WORD, firstKey, keys, clearing, bare, longestFrame, narrowed }
