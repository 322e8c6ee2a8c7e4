// Runs alone
// Timeout: 240
// 300 clips whose titles mostly wrap onto two lines. With the real keyboard,
// pointer and wheel: the titles view shows the whole play list in its order
// and down to its last row right after opening, after a search typed into the
// field, after the search is cleared, and after a change of sort; the
// pictures view shows the same search the same way. Each time the rows are
// checked against the library as sqlite3 reads it, and X's picture of the
// list must show rows where rows must be, not an empty panel.
const list = () => document.querySelector('.playlist-panel .playlist-items')
const drawnRows = () => [...document.querySelectorAll('.playlist-panel .playlist-item')]
const titleOf = (row) => (row.querySelector('.picture-title') ?? row).textContent.trim()

async function library() {
  const query = 'SELECT id, title, file_path, duration FROM videos WHERE can_play = 1 ORDER BY created_at, id'
  const argv = ['bash', '-c', 'sqlite3 -cmd ".timeout 5000" -json "$XDG_CONFIG_HOME/brindlework/tesselview/tessel.db" "$0"', query]
  const result = await call('TesselTest', 'Command', argv)
  if (result.status !== 0) throw new Error(`sqlite3: ${result.stderr}`)
  return JSON.parse(result.stdout || '[]')
}

// What is wrong with the drawn rows, or null: each drawn row must be the
// expected clip at its place, the drawn rows one run without gaps, and the
// rows in view must fill the list from its top to its bottom, unless the
// list ends before.
function rowsWrong(expected) {
  const rows = drawnRows()
  if (rows.length === 0) return expected.length === 0 ? null : 'no rows drawn'
  const box = list().getBoundingClientRect()
  const tops = rows.map((row) => row.getBoundingClientRect())
  for (let i = 0; i < rows.length; i++) {
    const title = titleOf(rows[i])
    const first = Number(rows[0].dataset.index)
    const want = expected[first + i]
    if (!want || title !== want.title) return `row ${first + i} shows "${title}", the library says "${want?.title}"`
    if (i > 0 && Math.abs(tops[i].top - tops[i - 1].bottom) > 1) return `a gap above row ${first + i}`
  }
  const inView = tops.filter((r) => r.bottom > box.top + 11 && r.top < box.bottom - 11)
  if (inView.length === 0) return `no row in view (drawn ${rows[0].dataset.index}..${rows.at(-1).dataset.index}, scrolled to ${list().scrollTop} of ${list().scrollHeight})`
  const lastIndex = Number(rows.at(-1).dataset.index)
  if (tops[0].top > box.top + 11) return `the rows start ${Math.round(tops[0].top - box.top)} px below the list's top`
  if (tops.at(-1).bottom < box.bottom - 11 && lastIndex !== expected.length - 1) return 'the rows end above the list\'s bottom'
  return null
}

async function rowsRight(name, expected) {
  let wrong = null
  await waitFor(() => {
    wrong = rowsWrong(expected)
    return wrong === null
  }, 10000).catch(() => {
    throw new Error(`${name}: ${wrong}`)
  })
}

// X shows rows (light text and lines on the dark panel), not an empty panel,
// in the list's lower half.
const rowsShown = (l) => Math.max(...l.mean) > 34
function lowerHalf() {
  const r = list().getBoundingClientRect()
  return [r.left + 10, r.top + r.height / 2, r.width - 20, r.height / 2 - 10].map(Math.round)
}

// Wheels down until the list scrolls no further; the last row must be drawn
// and in view, with the rows above it as the library has them.
async function wheelToEnd(name, expected) {
  let before = -1
  for (let turn = 0; turn < 40 && list().scrollTop !== before; turn++) {
    before = list().scrollTop
    await realWheel('.playlist-panel .playlist-items', 25)
    await sleep(300)
  }
  const lastRow = () => drawnRows().find((row) => Number(row.dataset.index) === expected.length - 1)
  await waitFor(lastRow, 5000).catch(() => {
    const shown = drawnRows().map((row) => row.dataset.index)
    const at = `scrolled to ${list().scrollTop} of ${list().scrollHeight} (${list().clientHeight} shown)`
    throw new Error(`${name}: the last row (${expected.length - 1}) is never reached; drawn ${shown[0]}..${shown.at(-1)}, ${at}`)
  })
  const bottom = lastRow().getBoundingClientRect().bottom
  assert(bottom <= list().getBoundingClientRect().bottom + 1, `${name}: the last row is below the list's end`)
  assert(titleOf(lastRow()) === expected.at(-1).title, `${name}: the last row is "${titleOf(lastRow())}"`)
  await rowsRight(`${name}, at the end`, expected)
  const shot = await seeing(`${name}-end`, rowsShown, lowerHalf())
  return shot.mean
}

const whole = await waitFor(async () => {
  const rows = await library()
  return rows.length === 300 && rows.every((row) => row.duration > 0) && rows
}, 60000)
const sunset = whole.filter((clip) => `${clip.title} ${clip.file_path}`.toLowerCase().includes('sunset'))
assert(sunset.length === 24, `clips with sunset: ${sunset.length}`)
// By length, ties in the library's order.
const byLength = whole.map((clip, at) => ({ clip, at })).sort((a, b) => a.clip.duration - b.clip.duration || a.at - b.at).map((entry) => entry.clip)

await realClick('.control-playlist')
await waitFor(() => drawnRows().length > 0, 20000)
await rowsRight('opened', whole)
const wrapped = drawnRows().filter((row) => row.offsetHeight > 50).length
assert(wrapped > 3, `titles that wrap onto two lines: ${wrapped}`)
const opened = await wheelToEnd('opened', whole)

// The search, typed.
await realClick('.search-field input')
await realKey('s', 'u', 'n', 's', 'e', 't')
await rowsRight('sunset', sunset)
const searched = await wheelToEnd('sunset', sunset)

// Cleared: the whole list again, for good.
await realKey('ctrl+a', 'BackSpace')
await rowsRight('search cleared', whole)
await sleep(2000)
await rowsRight('search cleared, later', whole)
await seeing('cleared', rowsShown, lowerHalf())
const cleared = await wheelToEnd('cleared', whole)

// A new order by a real click.
await realClick('.sort-button')
await realClick('.sort-choices .sort-key-length')
await rowsRight('by length', byLength)
const sorted = await wheelToEnd('length', byLength)

// The pictures view with the same search.
await realClick('.view-toggle')
await waitFor('.playlist-panel .picture-row')
await realClick('.search-field input')
await realKey('s', 'u', 'n', 's', 'e', 't')
const sunsetByLength = byLength.filter((clip) => sunset.includes(clip))
await rowsRight('pictures, sunset', sunsetByLength)
await wheelToEnd('pictures', sunsetByLength)
await realClick('.view-toggle')

return { wrapped, opened, searched, cleared, sorted }
