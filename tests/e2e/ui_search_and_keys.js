// Timeout: 150
// The playlist's search narrows the play list: next and previous stay inside
// the result, by button and by the keys N, P, Page Down and Page Up; keys
// typed in the search field act on nothing.
const playingFile = () => decodeURIComponent(document.querySelector('#player video')?.src ?? '').split('/').pop()
const rowTitles = () => [...document.querySelectorAll('.playlist-item')].map((row) => row.textContent.trim())
const shown = (selector) => {
  const element = document.querySelector(selector)
  return Boolean(element && element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden')
}
const sameList = (a, b) => JSON.stringify(a) === JSON.stringify(b)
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

return { result, others }
