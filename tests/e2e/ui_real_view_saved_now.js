// Runs alone
// Timeout: 60
// A view saved with the real keyboard is chosen by its Alt+1 in the same
// run: the search "beach" saved as a view, the search cleared, then Alt+1
// brings back the two beach rows and the search text. The view is read back
// from tessel.db with sqlite3; X shows the two rows and nothing below them.
const rowTitles = () => [...document.querySelectorAll('.playlist-panel .playlist-item')].map((row) => row.textContent.trim())
const home = (await call('TesselTest', 'Command', ['printenv', 'XDG_CONFIG_HOME'])).stdout.trim()
const db = `${home}/brindlework/tesselview/tessel.db`
const savedViews = async () => {
  const result = await call('TesselTest', 'Command', ['sqlite3', '-readonly', '-json', db, 'SELECT name, search FROM saved_views'])
  return result.stdout.trim() ? JSON.parse(result.stdout) : []
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 4, 20000)
await realClick('.control-playlist')
await waitFor(() => rowTitles().length === 4, 8000)
await realClick('.playlist-panel .search-field input')
await realKey('b', 'e', 'a', 'c', 'h')
await waitFor(() => rowTitles().join('|') === 'beach one|beach two', 8000)

await realClick('.views-toggle')
await realClick('.view-name-field input')
await realKey('s', 'e', 'a', 'Return')
await waitFor(async () => JSON.stringify(await savedViews()) === '[{"name":"sea","search":"beach"}]', 8000).catch(async () => {
  throw new Error(`views in the library: ${JSON.stringify(await savedViews())}`)
})
await realClick('.views-toggle')
await realClick('.playlist-panel .search-field input')
await realKey('ctrl+a', 'BackSpace')
await waitFor(() => rowTitles().length === 4, 8000)
await realClick('.playlist-panel .panel-title')
const panelBox = [window.innerWidth - 300, 0, 300, 300]
const before = await look('view-saved-now-before', panelBox)

await realKey('alt+1')
await waitFor(() => rowTitles().join('|') === 'beach one|beach two', 8000).catch(() => {
  throw new Error(`rows after Alt+1: ${rowTitles().join('|')}`)
})
assert(document.querySelector('.playlist-panel .search-field input').value === 'beach', 'the search is the view\'s')
// The middle of the second row and of the place a third row would take.
const rowBox = (index) => {
  const second = document.querySelectorAll('.playlist-panel .playlist-item')[1].getBoundingClientRect()
  const top = second.top + index * second.height
  return [second.left + second.width / 2 - 40, top + 8, 80, second.height - 16].map(Math.round)
}
const hasText = (l) => Math.max(...l.mean) > 45
const blank = (l) => Math.max(...l.mean) < 36 && l.chroma < 0.05
await seeing('view-saved-now-second-row', hasText, rowBox(0))
await seeing('view-saved-now-no-third-row', blank, rowBox(1))
const after = await look('view-saved-now-after', panelBox)
const changed = await differing(before, after, panelBox)
assert(changed > 500, `X shows the view's rows: ${changed} pixels changed`)
return { rows: rowTitles(), changed }
