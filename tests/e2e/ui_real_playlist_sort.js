// Runs alone
// Timeout: 90
// With the real pointer: open the playlist, open the sort keys with the
// button beside the search field and choose "Title". The rows X shows change to the new order, the
// menu's button names it, and N plays the next clip of the sorted list. The
// choice is kept in the settings file. Then by length: the rows turn round
// and N follows that order. Last a length typed into the filter narrows the
// rows and shows its chip, and one click on the chip takes the term away.
const video = () => document.querySelector('#player video')
const rowTitles = () => [...document.querySelectorAll('.playlist-panel .playlist-item')].map((row) => row.textContent.trim())
const currentTitle = () => document.querySelector('.playlist-panel .playlist-item.active')?.textContent.trim()

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 3, 20000)
// The lengths are read after the scan; the panel's list load takes them.
await waitFor(async () => (await call('AppService', 'GetClipFacts'))?.duration.filter((d) => d > 0).length === 3, 20000)
await realClick('.control-playlist')
await waitFor(() => rowTitles().length === 3)
const rowsBox = () => {
  const r = document.querySelector('.playlist-panel .playlist-items').getBoundingClientRect()
  return [r.left, r.top, r.width, 120].map(Math.round)
}
const before = await seeing('sort-before', darkPanel, '.playlist-panel')
const addedOrder = rowTitles()

await realClick('.sort-button')
await seeing('sort-choices', (l) => l.backgroundShare < 0.5 && Math.max(...l.mean) < 120, '.sort-choices')
await realClick('.sort-choices .sort-key-title')
await waitFor(() => rowTitles().join('|') === 'alpha|clip 9|clip 10', 5000).catch(async () => {
  const button = document.querySelector('.sort-button').textContent.trim()
  throw new Error(`rows after sorting by title: ${rowTitles()} (added: ${addedOrder}; button ${button}; stored ${JSON.stringify(await call('AppService', 'GetPlaylistSort'))})`)
})
assert(document.querySelector('.sort-button').textContent.trim() === 'Title', 'the menu names the order')
const after = await seeing('sort-by-title', darkPanel, '.playlist-panel')
const changed = await differing(before, after, rowsBox())
if (addedOrder.join('|') !== 'alpha|clip 9|clip 10') assert(changed > 200, `X shows the rows reordered: ${changed} pixels`)

await realClick('.playlist-panel .playlist-item')
await waitFor(() => currentTitle() === 'alpha' && video()?.currentTime > 0.2, 15000)
await realKey('n')
await waitFor(() => currentTitle() === 'clip 9', 10000).catch(() => {
  throw new Error(`next after alpha played ${currentTitle()}`)
})
const stored = await call('AppService', 'GetPlaylistSort')
assert(stored.key === 'title' && stored.descending === false, `kept: ${JSON.stringify(stored)}`)

await realClick('.sort-button')
await realClick('.sort-choices .sort-key-length')
await waitFor(() => rowTitles().join('|') === 'clip 10|clip 9|alpha', 5000).catch(() => {
  throw new Error(`rows after sorting by length: ${rowTitles()}`)
})
const byLength = await seeing('sort-by-length', darkPanel, '.playlist-panel')
const turned = await differing(after, byLength, rowsBox())
assert(turned > 200, `X shows the rows in length order: ${turned} pixels`)
await realKey('n')
await waitFor(() => currentTitle() === 'alpha', 10000).catch(() => {
  throw new Error(`next after clip 9 by length played ${currentTitle()}`)
})

await realClick('.filter-toggle')
await realClick('.length-shorterThan input')
await realKey('0', 'colon', '1', '0', 'Return')
await waitFor(() => rowTitles().join('|') === 'clip 10', 5000).catch(() => {
  throw new Error(`rows shorter than 0:10: ${rowTitles()}`)
})
assert(document.querySelector('.term-chip')?.textContent.trim() === 'Shorter than 0:10', 'the term shows as a chip')
const chipBox = (() => {
  const r = document.querySelector('.term-chip').getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
})()
const blueChip = (l) => l.mean[2] > l.mean[0] + 60
await seeing('term-chip', blueChip, chipBox)
await realClick('.term-chip')
await waitFor(() => !document.querySelector('.term-chip') && rowTitles().length === 3, 5000)
await seeing('term-chip-removed', (l) => !blueChip(l), chipBox)
return { addedOrder, changed, turned }
