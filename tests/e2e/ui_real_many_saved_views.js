// Runs alone
// Timeout: 120
// A library with 10,003 saved views (ui_real_many_saved_views.prepare.sh),
// two of them with tag terms that cannot be read. The Views list, opened by
// a real click, shows its rows on X at once (the bound below only tells a
// frozen window: 10,000 views once froze it for two minutes); the two bad
// views are marked broken and their Alt+2 and Alt+3 say so, while Alt+1 and
// Alt+4 choose their views.
const rowTitles = () => [...document.querySelectorAll('.playlist-panel .playlist-item')].map((row) => row.textContent.trim())
const viewNames = () => [...document.querySelectorAll('.saved-view .view-name')].map((name) => name.textContent.trim())
const searchText = () => document.querySelector('.search-field input')?.value

// The library read apart from the page.
const home = (await call('TesselTest', 'Command', ['printenv', 'XDG_CONFIG_HOME'])).stdout.trim()
const library = `${home}/brindlework/tesselview/tessel.db`
const sql = async (query) => {
  const result = await call('TesselTest', 'Command', ['sqlite3', library, query])
  assert(result.status === 0, `sqlite3: ${result.stderr}`)
  return result.stdout.trim().split('\n')
}
const [count] = await sql('SELECT COUNT(*) FROM saved_views')
assert(count === '10003', `views in the library: ${count}`)
const firstNames = await sql('SELECT name FROM saved_views ORDER BY position, id LIMIT 5')

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 3, 20000)
await realClick('.control-playlist')
await waitFor(() => rowTitles().length === 3, 10000)

const pressed = Date.now()
await realClick('.views-toggle')
await waitFor(() => viewNames().length >= 5, 30000)
const opened = Date.now() - pressed
assert(opened < 10000, `the Views list took ${opened} ms to open: the window froze`)
assert(JSON.stringify(viewNames().slice(0, 5)) === JSON.stringify(firstNames), `rows: ${viewNames().slice(0, 5)} library: ${firstNames}`)

// X shows the rows: text on the first view's name, a red mark on each bad one.
// The middle of an element, where its text is.
const middle = (selector) => {
  const r = document.querySelector(selector).getBoundingClientRect()
  return [r.left + r.width / 2 - 12, r.top + 3, 24, r.height - 6].map(Math.round)
}
const hasText = (l) => Math.max(...l.mean) > 45
const reddish = (l) => l.mean[0] > l.mean[1] + 10 && l.mean[0] > l.mean[2]
await seeing('many-views-first-row', hasText, middle('.saved-view[data-view-id="1"] .view-name'))
for (const id of [2, 3]) {
  assert(document.querySelector(`.saved-view[data-view-id="${id}"] .broken-mark`), `view ${id} is not marked broken`)
  await seeing(`many-views-broken-${id}`, reddish, middle(`.saved-view[data-view-id="${id}"] .broken-mark`))
}

// Alt+2 and Alt+3 say the view is broken and change nothing.
for (const [key, name] of [['alt+2', 'Null term'], ['alt+3', 'Number ids']]) {
  document.querySelectorAll('.el-message').forEach((node) => node.remove())
  await realKey(key)
  const toast = await waitFor(() => [...document.querySelectorAll('.el-message')].find((m) => m.textContent.includes(`View "${name}" is broken`)), 8000)
    .catch(() => { throw new Error(`${key} said nothing: ${document.querySelector('.el-message')?.textContent}`) })
  toast.id = 'broken-toast'
  await seeing(`many-views-${key}-toast`, hasText, middle('#broken-toast'))
  assert(rowTitles().length === 3 && searchText() === '', `${key} changed the panel: ${rowTitles()} "${searchText()}"`)
}

// The others still work.
await realKey('alt+1')
await waitFor(() => rowTitles().join('|') === 'hill', 10000).catch(() => { throw new Error(`rows after Alt+1: ${rowTitles()}`) })
await realKey('alt+4')
await waitFor(() => rowTitles().join('|') === 'beach two|beach one', 10000).catch(() => { throw new Error(`rows after Alt+4: ${rowTitles()}`) })
assert(searchText() === 'beach', `search after Alt+4: ${searchText()}`)
return { opened, first: viewNames().slice(0, 5) }
