// Runs alone
// Timeout: 60
// A view saved in the previous run (ui_real_saved_view.prepare.sh): after
// the restart Alt+1, pressed on the real keyboard with the panel closed,
// opens the panel on the view's rows, in the view's order. X shows the panel
// with two rows of text and none below them; the sort button names the
// view's order.
const rowTitles = () => [...document.querySelectorAll('.playlist-panel .playlist-item')].map((row) => row.textContent.trim())

const views = await call('AppService', 'GetSavedViews')
assert(views.length === 1 && views[0].name === 'beach', `views kept: ${JSON.stringify(views)}`)
const sort = await call('AppService', 'GetPlaylistSort')
assert(sort.key === 'added' && !sort.descending, `order at start: ${JSON.stringify(sort)}`)
await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 4, 20000)
assert(!document.querySelector('.playlist-panel'), 'the panel starts closed')
const panelBox = [window.innerWidth - 300, 0, 300, 200]
const before = await look('saved-view-before', panelBox)

await realKey('alt+1')
await waitFor(() => rowTitles().join('|') === 'beach two|beach one', 8000).catch(() => {
  throw new Error(`rows after Alt+1: ${rowTitles()}`)
})
assert(document.querySelector('.sort-button').textContent.trim() === 'Title', 'the sort is the view\'s')
assert(document.querySelector('.search-field input').value === '', 'the view has no search')
// The middle of the second row and of the place a third row would take.
const rowBox = (index) => {
  const second = document.querySelectorAll('.playlist-panel .playlist-item')[1].getBoundingClientRect()
  const top = second.top + index * second.height
  return [second.left + second.width / 2 - 40, top + 8, 80, second.height - 16].map(Math.round)
}
const hasText = (l) => Math.max(...l.mean) > 45
const blank = (l) => Math.max(...l.mean) < 36 && l.chroma < 0.05
const after = await seeing('saved-view-chosen', darkPanel, panelBox)
await seeing('saved-view-second-row', hasText, rowBox(0))
await seeing('saved-view-no-third-row', blank, rowBox(1))
const changed = await differing(before, after, panelBox)
assert(changed > 5000, `X shows the panel: ${changed} pixels changed`)
// The play list is the view's: next from its first row goes to its second.
await realClick('.playlist-panel .playlist-item')
await waitFor(() => document.querySelector('#player video')?.src.endsWith('beach%20two.mp4'), 10000)
await realKey('n')
await waitFor(() => document.querySelector('#player video')?.src.endsWith('beach%20one.mp4'), 10000)
return { rows: rowTitles(), changed, before: before.mean, after: after.mean }
