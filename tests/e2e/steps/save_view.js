// First run of ui_real_saved_view: a view "beach" of the clips tagged Beach,
// by title in reverse, saved through the panel with real input. The order is
// then set back to the date added, so that only the view brings it back.
const rowTitles = () => [...document.querySelectorAll('.playlist-panel .playlist-item')].map((row) => row.textContent.trim())

const list = await waitFor(async () => {
  const clips = await call('AppService', 'GetVideoList')
  return clips?.length === 4 && clips
}, 20000)
await call('AppService', 'AddCategory', 'Place')
const [place] = await call('AppService', 'GetCategories')
await call('AppService', 'AddTagToCategory', place.id, 'Beach')
const [beach] = (await call('AppService', 'GetCategories'))[0].tags
for (const clip of list.filter((clip) => clip.title.startsWith('beach'))) {
  await call('AppService', 'AddTagToVideo', clip.id, beach.id)
}

await realClick('.control-playlist')
await waitFor(() => rowTitles().length === 4)
await realClick('.filter-toggle')
const chip = await waitFor(() => [...document.querySelectorAll('.filter-chip')].find((c) => c.textContent.trim() === 'Beach'))
chip.id = 'beach-chip'
await realClick('#beach-chip')
await waitFor(() => rowTitles().join('|') === 'beach one|beach two')
await realClick('.filter-toggle')
await realClick('.sort-button')
await realClick('.sort-choices .sort-key-title')
await realClick('.sort-direction')
await waitFor(() => rowTitles().join('|') === 'beach two|beach one')

await realClick('.views-toggle')
await realClick('.view-name-field input')
await realKey('b', 'e', 'a', 'c', 'h', 'Return')
const views = await waitFor(async () => {
  const saved = await call('AppService', 'GetSavedViews')
  return saved.length === 1 && saved
})
await waitFor(() => document.querySelector('.saved-view .view-name')?.textContent.trim() === 'beach')

// Back to the library's order, and no filter, for the next start.
await realClick('.sort-button')
await realClick('.sort-choices .sort-key-added')
await realClick('.sort-direction')
await waitFor(async () => {
  const sort = await call('AppService', 'GetPlaylistSort')
  return sort.key === 'added' && !sort.descending
})
return { saved: views[0] }
