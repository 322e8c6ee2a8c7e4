// Timeout: 150
// The shortcut keys in the real window, with a clip playing: L, 3, V, F,
// the key sheet (closed by Escape without the boss screen), and nothing
// under the boss screen.
const playingFile = () => decodeURIComponent(document.querySelector('#player video')?.src ?? '').split('/').pop()
const rowTitles = () => [...document.querySelectorAll('.playlist-item')].map((row) => row.textContent.trim())
const shown = (selector) => {
  const element = document.querySelector(selector)
  return Boolean(element && element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden')
}
const isFullscreen = () => call('TesselTest', 'IsFullscreen')
const record = async (title) => (await call('AppService', 'GetVideoList')).find((clip) => clip.title === title)
// A key pressed outside any text field, as the window delivers it.
async function key(name, code = name) {
  document.body.focus()
  for (const kind of ['keydown', 'keyup']) {
    document.body.dispatchEvent(new KeyboardEvent(kind, { key: name, code, bubbles: true, cancelable: true }))
  }
  await sleep(50)
}
async function playing(file) {
  await waitFor(() => playingFile() === file, 8000).catch(() => {
    throw new Error(`playing ${playingFile()}, wanted ${file}`)
  })
}

const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 2 && list
}, 30000)
const current = clips[0].title

// L opens the playlist; a click on a row plays it.
await key('l', 'KeyL')
await waitFor(() => rowTitles().length === 2)
;[...document.querySelectorAll('.playlist-item')][0].click()
await playing(`${current}.mp4`)

// L closes the playlist again.
await key('l', 'KeyL')
await waitFor(() => !document.querySelector('.playlist-panel'))

// 3 rates the current clip as a click on the third star does.
await key('3', 'Digit3')
await waitFor(async () => (await record(current)).quality_score === 3, 5000)
await waitFor(() => document.querySelector('.el-message')?.textContent.includes('Rating updated'))
assert(document.querySelector('.control-panel .el-rate').getAttribute('aria-valuenow') === '3', 'the stars do not show 3')

// V turns the clip and stores it.
await key('v', 'KeyV')
await waitFor(async () => (await record(current)).vertical_screen === 1, 5000)
await key('v', 'KeyV')
await waitFor(async () => (await record(current)).vertical_screen === 0, 5000)

// F toggles the window's fullscreen, as a double-click does.
await key('f', 'KeyF')
await waitFor(isFullscreen, 5000)
await waitFor(() => !shown('.control-panel'))
await key('f', 'KeyF')
await waitFor(async () => !(await isFullscreen()), 5000)
await waitFor(() => shown('.control-panel'))

// The key sheet, closed by Escape without the boss screen.
await key('?', 'Slash')
await waitFor(() => shown('.key-sheet'))
await screenshot('key-sheet-en')
await key('Escape')
await waitFor(() => !document.querySelector('.key-sheet'))
await sleep(200)
assert(!document.querySelector('.boss-mask'), 'Escape that closed the sheet opened the boss screen')

// Under the boss screen the keys do nothing.
await key('Escape')
await waitFor('.boss-mask')
await key('n', 'KeyN')
await key('l', 'KeyL')
await sleep(300)
assert(!document.querySelector('.playlist-panel'), 'L acted under the boss screen')
await key('Escape')
await waitFor(() => !document.querySelector('.boss-mask'))
await playing(`${current}.mp4`)

return { clip: current }
