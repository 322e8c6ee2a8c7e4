// The playlist's search narrows the play list: next and previous stay inside
// the result, by button and by key. Then the shortcut keys in the real
// window: N, P, 3, V, F, L, and the key sheet; typing in the search field
// and keys under the boss screen act on nothing.
const playingFile = () => decodeURIComponent(document.querySelector('#player video')?.src ?? '').split('/').pop()
const rowTitles = () => [...document.querySelectorAll('.playlist-item')].map((row) => row.textContent.trim())
const shown = (selector) => {
  const element = document.querySelector(selector)
  return Boolean(element && element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden')
}
const isFullscreen = () => call('TesselTest', 'IsFullscreen')
const sameList = (a, b) => JSON.stringify(a) === JSON.stringify(b)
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
  return list?.length === 6 && list
}, 30000)

// Before any clip: the hint, not the library's error.
await waitFor(() => shown('.player-empty'))
assert((await text('.player-empty-title')) === 'No clip chosen yet', `hint ${await text('.player-empty-title')}`)
await sleep(500)
assert(!shown('.xgplayer-error'), "the library's error shows")
await screenshot('empty-player-pick-en')

// L opens the playlist; the search narrows it.
await key('l', 'KeyL')
await waitFor(() => rowTitles().length === 6)
await type('.search-field input', 'beach')
// In the library's order, which follows the folder walk.
const result = clips.filter((clip) => /beach/i.test(clip.title + clip.file_path)).map((clip) => clip.title)
const others = clips.map((clip) => clip.title).filter((title) => !result.includes(title))
assert(result.length === 3, `library ${JSON.stringify(clips.map((clip) => clip.file_path))}`)
await waitFor(() => sameList(rowTitles(), result), 5000).catch(() => {
  throw new Error(`rows ${JSON.stringify(rowTitles())}`)
})
await screenshot('search-beach-en')

// Typing N or 3 in the field is typing, not a shortcut.
const field = document.querySelector('.search-field input')
for (const name of ['n', '3', 'Escape']) {
  field.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }))
}
await sleep(200)
assert(!playingFile(), 'a key typed in the field started a clip')
assert(!document.querySelector('.boss-mask'), 'Escape in the field opened the boss screen')

// Next and previous stay inside the result, by button and by key.
;[...document.querySelectorAll('.playlist-item')][0].click()
const file = (index) => `${result[index]}.mp4`
await playing(file(0))
assert(!shown('.player-empty'), 'the hint stays over a clip')
await key('n', 'KeyN')
await playing(file(1))
await key('PageDown')
await playing(file(2))
assert(document.querySelector('.control-next').disabled, 'next is not off at the end of the result')
await key('n', 'KeyN')
await sleep(400)
await playing(file(2))
await key('p', 'KeyP')
await playing(file(1))
await key('PageUp')
await playing(file(0))
await key('P', 'KeyP')
await sleep(400)
await playing(file(0))
assert(sameList(rowTitles(), result), 'the panel lost the result')

// The bar's next button closes the panel; the result stays the play list.
await click('.control-next')
await playing(file(1))
await waitFor(() => !document.querySelector('.playlist-panel'))
await key('n', 'KeyN')
await playing(file(2))
await key('n', 'KeyN')
await sleep(400)
await playing(file(2))

// L opens the panel anew with the whole library; clearing a search there
// brings the whole list back, and next follows it again.
await key('l', 'KeyL')
await waitFor(() => rowTitles().length === 6)
assert(document.querySelector('.search-field input').value === '', 'a new panel keeps the old search')
await type('.search-field input', 'BEACH')
await waitFor(() => sameList(rowTitles(), result))
await type('.search-field input', '')
await waitFor(() => rowTitles().length === 6)
const whole = clips.map((clip) => clip.title)
;[...document.querySelectorAll('.playlist-item')].find((row) => row.textContent.trim() === result[0]).click()
await playing(file(0))
const after = whole[whole.indexOf(result[0]) + 1]
await key('n', 'KeyN')
await playing(`${after}.mp4`)

// L closes the playlist again.
await key('l', 'KeyL')
await waitFor(() => !document.querySelector('.playlist-panel'))

// 3 rates the current clip as a click on the third star does.
await key('3', 'Digit3')
await waitFor(async () => (await record(after)).quality_score === 3, 5000)
await waitFor(() => document.querySelector('.el-message')?.textContent.includes('Rating updated'))
assert(document.querySelector('.control-panel .el-rate').getAttribute('aria-valuenow') === '3', 'the stars do not show 3')

// V turns the clip and stores it.
await key('v', 'KeyV')
await waitFor(async () => (await record(after)).vertical_screen === 1, 5000)
await key('v', 'KeyV')
await waitFor(async () => (await record(after)).vertical_screen === 0, 5000)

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
await playing(`${after}.mp4`)

return { result, others }
