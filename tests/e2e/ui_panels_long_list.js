// A long play list: the panel draws only the rows near the view, scrolls
// through all of them, and on opening puts the current clip's row at the
// middle of the list; a change of the current clip alone does not scroll.
const list = () => document.querySelector('.playlist-items')
const drawnRows = () => [...document.querySelectorAll('.playlist-item')]
const rowFor = (title) => drawnRows().find((row) => row.textContent.trim() === title)
const middleOf = (element) => {
  const rect = element.getBoundingClientRect()
  return rect.top + rect.height / 2
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 600, 30000)
await click('.control-playlist')
await waitFor(() => drawnRows().length > 0 && list().scrollHeight > 600 * 30)
const drawnAtTop = drawnRows().length
assert(drawnAtTop < 80, `rows drawn at the top: ${drawnAtTop}`)

// Scrolled to the end, the last rows are there. Rows take their real height
// as they are drawn, so the end may move a little: scroll on until it stays.
for (let i = 0; i < 3; i++) {
  list().scrollTop = list().scrollHeight
  await sleep(100)
}
const last = await waitFor(() => rowFor('clip-600'))
assert(last.getBoundingClientRect().bottom <= list().getBoundingClientRect().bottom + 1, 'the last row is in view')

// Somewhere in the middle: pick a row; the panel does not move for it.
// The row under the list's middle, as a person would pick one they see: the
// engine may draw the scrolled rows a frame or more after the scroll on a
// busy machine, and until then the rows in the page are the old ones.
list().scrollTop = list().scrollHeight * 0.4
const rowAtMiddle = () => {
  const middle = middleOf(list())
  return drawnRows().find((row) => {
    const rect = row.getBoundingClientRect()
    return rect.top <= middle && rect.bottom > middle
  })
}
await waitFor(() => list().scrollTop > 0 && rowAtMiddle())
await sleep(200)
const picked = await waitFor(rowAtMiddle)
const title = picked.textContent.trim()
const scrolledTo = list().scrollTop
picked.click()
await waitFor(() => rowFor(title)?.classList.contains('active'))
await sleep(200)
assert(Math.abs(list().scrollTop - scrolledTo) < 1, 'a new current clip alone does not scroll')

// Opening again: the current row sits at the middle of the list.
await click('.playlist-panel .close-button')
await click('.control-playlist')
const active = await waitFor('.playlist-item.active')
await sleep(500)
const offset = middleOf(document.querySelector('.playlist-item.active')) - middleOf(list())
assert(Math.abs(offset) < 20, `the current row is ${offset} px from the middle`)
assert(document.querySelector('.playlist-item.active').textContent.trim() === title, 'the marked row is the current clip')

return { drawnAtTop, title, offset: Math.round(offset), drawnNow: drawnRows().length, activeTitle: active.textContent.trim() }
