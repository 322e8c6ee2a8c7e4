// The oracle soak's session, run in the page by the window driver after
// expected.js and window_reading.js (soak.py joins the three). Random real
// input through X (xdotool), and after every step what the window shows is
// compared with what it must show: the library read with sqlite3 and the
// state the soak itself set (search, filter, sort, view, marks, current
// clip). The window must also answer: a key through X must change X's
// pixels. The first failure ends the session (soak.py starts another);
// it keeps the seed, the inputs and X's picture.

const command = (argv) => call('TesselTest', 'Command', argv)
const shell = (script, ...args) => command(['bash', '-c', script, 'soak', ...args.map(String)])
const envOf = async (name) => (await command(['printenv', name])).stdout.trim()

const SEED = Number(await envOf('SOAK_SEED'))
const SECONDS = Number(await envOf('SOAK_SECONDS'))
const DB = await envOf('SOAK_DB')
const FOLDER = await envOf('SOAK_FOLDER')
const OUT = await envOf('SOAK_OUT')
const PROGRESS = await envOf('SOAK_PROGRESS')
const VIEW = await envOf('SOAK_VIEW')
const started = Date.now()

// A small seeded generator (mulberry32): the same seed, the same inputs.
let rngState = SEED >>> 0
function random() {
  rngState = (rngState + 0x6d2b79f5) >>> 0
  let t = rngState
  t = Math.imul(t ^ (t >>> 15), t | 1)
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296
}
const below = (n) => Math.floor(random() * n)
const pick = (list) => list[below(list.length)]

// --- The library, read apart from the program ------------------------------
const LIST_QUERY =
  'SELECT id, title, file_path, vertical_screen, quality_score, can_play FROM videos WHERE can_play = 1 ORDER BY created_at ASC'
async function sql(query) {
  const result = await command(['sqlite3', '-readonly', '-json', '-cmd', '.timeout 5000', DB, query])
  if (result.status !== 0) throw new Error(`sqlite3: ${result.stderr.trim()}`)
  return result.stdout.trim() ? JSON.parse(result.stdout) : []
}
async function readLibrary() {
  const rows = await sql(LIST_QUERY)
  const facts = new Map((await sql('SELECT id, duration, file_size FROM videos')).map((f) => [f.id, f]))
  return rows.map((row) => ({ ...row, title: recordTitle(row), duration: facts.get(row.id)?.duration, file_size: facts.get(row.id)?.file_size }))
}
const scoreOf = async (id) => Number((await sql(`SELECT quality_score FROM videos WHERE id = ${Number(id)}`))[0]?.quality_score) || 0

// --- What the soak set -------------------------------------------------------
const noFilter = () => ({ minRating: 0, longerThan: 0, shorterThan: 0 })
const state = {
  search: '',
  filter: noFilter(),
  sort: { key: 'added', descending: false },
  pictures: VIEW === 'pictures',
  marked: new Set(),
  anchor: null,
  current: null, // a clip id, or null when none was chosen (or the soak cannot know)
  endsBy: 0, // when the current clip may have played to its end (and the next begun)
  played: [], // the play list in which the current clip was chosen
}

// --- Real hands, through X ---------------------------------------------------
const inputs = []
async function record(what) {
  inputs.push(`${((Date.now() - started) / 1000).toFixed(1)}s ${what}`)
  await shell('printf "%s\\n" "$1" >> "$2"', what, PROGRESS)
}
const windowId = (await shell('xdotool search --onlyvisible --pid $PPID | tail -1')).stdout.trim()
async function key(name) {
  await record(`key ${name}`)
  await realKey(name)
  await sleep(150)
}
async function clickAt(x, y, how = '') {
  x = Math.round(x)
  y = Math.round(y)
  await record(`${how ? `${how}+` : ''}click ${x},${y}`)
  if (how === 'ctrl') await xWindow('ctrl-click', x, y)
  else if (how === 'shift')
    await shell('xdotool windowactivate --sync $1; xdotool mousemove --window $1 $2 $3 keydown shift click 1 keyup shift', windowId, x, y)
  else await xWindow('click', x, y)
  await sleep(150)
}
// What lies over an element's centre when something else does (a tooltip
// that stayed, a mask): told with a failure that follows the click.
let coverNote = ''
function coverAt(element, x, y) {
  const top = document.elementFromPoint(x, y)
  if (!top || element.contains(top)) return ''
  const text = top.textContent.trim().slice(0, 40)
  return ` (the click at ${x},${y} met ${top.tagName.toLowerCase()}.${[...top.classList].join('.')}${text ? ` ${JSON.stringify(text)}` : ''} over ${element.className})`
}
// As a person does, a click waits for what it aims at to stand still and
// be wholly drawn: a dialog's button still sliding in would move away
// between the press and the release, and the click would be no one's.
async function standingStill(element) {
  const opaque = () => {
    for (let node = element; node instanceof Element; node = node.parentElement) if (getComputedStyle(node).opacity !== '1') return false
    return true
  }
  let last = null
  for (const deadline = Date.now() + 3000; Date.now() < deadline; ) {
    const box = JSON.stringify(element.getBoundingClientRect())
    if (box === last && opaque()) return
    last = box
    await sleep(120)
  }
}
async function clickOn(selector, how = '') {
  const element = await waitFor(selector, 8000).catch(() => fail(`nothing to click: ${selector} is not shown within 8 s`))
  await standingStill(element)
  const [x, y] = centreOf(element)
  coverNote = coverAt(element, x, y)
  await clickAt(x, y, how)
}
// A click and what it must bring on screen.
async function clickAndSee(selector, shown, what) {
  await clickOn(selector)
  await waitFor(shown, 8000).catch(() => fail(`a click on ${selector} did not ${what} within 8 s${coverNote}`))
}
async function typeText(text) {
  await record(`type ${JSON.stringify(text)}`)
  await shell('xdotool type --delay "$2" -- "$1"', text, /^[\x20-\x7e]*$/.test(text) ? 40 : 150)
  await sleep(150)
}
async function wheel(x, y, notches, down) {
  await record(`wheel ${down ? 'down' : 'up'} ${notches} at ${Math.round(x)},${Math.round(y)}`)
  await shell('xdotool mousemove --window $1 $2 $3 click --repeat $4 --delay 8 $5', windowId, Math.round(x), Math.round(y), notches, down ? 5 : 4)
  await sleep(200)
}

// --- Failures ------------------------------------------------------------------
let checks = 0
class SoakFailure extends Error {}
async function fail(text) {
  let shot = null
  try {
    shot = (await look('failure')).shot
  } catch {}
  const folder = `${OUT}/failure-${SEED}-${Date.now()}`
  await shell(
    'mkdir -p "$1" && { [ -z "$2" ] || cp "$2" "$1/window.png"; } && printf "%s\\n" "$3" > "$1/inputs.txt"' +
      ' && sqlite3 -readonly "$4" ".backup \'$1/tessel.db\'"',
    folder,
    shot ?? '',
    [`seed ${SEED}`, text, ...inputs.slice(-50)].join('\n'),
    DB,
  )
  throw new SoakFailure(`${text} (kept in ${folder})`)
}

// Polls until the check finds nothing wrong, or fails with what it found last.
async function settle(check, timeout = 8000) {
  const deadline = Date.now() + timeout
  for (;;) {
    const wrong = await check()
    if (!wrong) return
    if (Date.now() > deadline) await fail(wrong)
    await sleep(250)
  }
}

// --- The comparison ------------------------------------------------------------
const quote = (text) => JSON.stringify(String(text).length > 70 ? `${String(text).slice(0, 67)}...` : String(text))

function compareRows(list, expected) {
  const shown = list.rows
  if (expected.length === 0) {
    if (shown.length > 0) return `rows shown differ from the library: shown ${quote(shown[0].title)}, the play list is empty`
    return null
  }
  if (shown.length === 0)
    return `rows shown differ from the library: no rows shown, the play list has ${expected.length} (the first ${quote(expected[0].title)})`
  // Where in the play list the visible rows start: at the top, row 1;
  // else where the longest run of them matches.
  let start = 0
  let bestRun = -1
  const candidates = list.atTop ? [0] : expected.map((_, i) => i).filter((i) => expected[i].title === shown[0].title)
  for (const candidate of candidates) {
    let run = 0
    while (run < shown.length && candidate + run < expected.length && expected[candidate + run].title === shown[run].title) run += 1
    if (run > bestRun) {
      bestRun = run
      start = candidate
    }
  }
  if (candidates.length === 0)
    return `rows shown differ from the library: the first visible row ${quote(shown[0].title)} is not in the play list of ${expected.length} rows`
  for (let i = 0; i < shown.length; i += 1) {
    const want = expected[start + i]
    if (!want) return `rows shown differ from the library: row ${start + i + 1} shown ${quote(shown[i].title)}, the play list ends at row ${expected.length}`
    if (want.title !== shown[i].title)
      return `rows shown differ from the library: first difference at row ${start + i + 1}: shown ${quote(shown[i].title)}, expected ${quote(want.title)}`
  }
  const last = start + shown.length
  const lowest = shown[shown.length - 1].place.bottom
  if (last < expected.length && lowest < list.box.bottom - 80)
    return `rows shown differ from the library: ${shown.length} rows from row ${start + 1} and nothing below them, the play list has ${expected.length} rows`
  if (list.atEnd && last < expected.length)
    return `the list ends early: scrolled to its end it shows row ${last} ${quote(shown[shown.length - 1].title)} last, the play list has ${expected.length} rows (the last ${quote(expected[expected.length - 1].title)})`
  for (let i = 0; i < shown.length; i += 1) {
    const row = shown[i]
    const clip = expected[start + i]
    const place = `row ${start + i + 1} ${quote(row.title)}`
    if (row.marked !== state.marked.has(clip.id))
      return row.marked ? `${place} shows a mark the soak did not make` : `${place} is marked but shows no mark`
    if (state.current !== null && row.current !== (clip.id === state.current))
      return row.current ? `${place} shows as the current clip, which it is not` : `${place} is the current clip but does not show as it`
    if (row.stars !== null && row.stars !== (Number(clip.quality_score) || 0))
      return `${place} shows ${row.stars} stars, the library holds ${Number(clip.quality_score) || 0}`
  }
  return null
}

// Whether X shows something drawn in a region of the last look (not one flat colour).
async function drawn(shot, place) {
  const [x, y, w, h] = [place.left + 6, place.top + 3, Math.min(220, place.width - 12), Math.max(4, place.height - 6)].map(Math.round)
  const result = await command(['convert', `${shot}[${w}x${h}+${x}+${y}]`, '-colorspace', 'Gray', '-format', '%[fx:standard_deviation]', 'info:'])
  return Number(result.stdout.trim()) > 0.02
}

// Whether an element is on screen to be seen: laid out, on top, opaque (the
// control bar hides while a clip plays without the pointer).
function inSight(element) {
  const r = element.getBoundingClientRect()
  if (r.width <= 0 || r.height <= 0) return false
  if (!element.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2))) return false
  for (let node = element; node instanceof Element; node = node.parentElement) {
    const style = getComputedStyle(node)
    if (style.opacity !== '1' || style.visibility !== 'visible') return false
  }
  return true
}

// Whether a star is drawn gold on X: red well above blue over its box.
async function goldOnX(shot, element) {
  const r = element.getBoundingClientRect()
  const [x, y, w, h] = [r.left, r.top, r.width, r.height].map(Math.round)
  const result = await command(['convert', `${shot}[${w}x${h}+${x}+${y}]`, '-format', '%[fx:255*mean.r] %[fx:255*mean.b]', 'info:'])
  const [red, blue] = result.stdout.trim().split(/\s+/).map(Number)
  return red > blue + 15
}

async function compareWindow() {
  const library = await readLibrary()
  const byId = new Map(library.map((clip) => [clip.id, clip]))
  const expected = expectedPlayList(library, state)
  const shown = readWindow()
  if (!shown.list) return 'the playlist panel is not shown'
  if (shown.list.pictures !== state.pictures)
    return `the playlist shows the ${shown.list.pictures ? 'pictures' : 'titles'} view, the soak chose the ${state.pictures ? 'pictures' : 'titles'} view`
  const rows = compareRows(shown.list, expected)
  if (rows) return rows
  const marked = state.marked.size
  if (marked > 0 && shown.selectionCount !== marked)
    return shown.selectionCount === null ? `no selection bar with ${marked} rows marked` : `the selection bar counts ${shown.selectionCount}, ${marked} are marked`
  if (marked === 0 && shown.selectionCount !== null) return `a selection bar counting ${shown.selectionCount} with no row marked`
  if (state.current !== null) {
    const clip = byId.get(state.current) ?? (await sql(`SELECT id, file_path, quality_score FROM videos WHERE id = ${state.current}`))[0]
    if (clip && shown.playing !== clip.file_path)
      return `the playing clip is ${quote(shown.playing ?? 'none')}, expected ${quote(clip.file_path)}`
    const score = Number(clip?.quality_score) || 0
    if (clip && shown.controlStars !== score) return `the control bar shows ${shown.controlStars} stars for ${quote(clip.file_path)}, the library holds ${score}`
  }
  // X's pixels: the first and last visible rows are drawn, and the control
  // bar's stars are gold up to the clip's rating and not beyond.
  const seen = await look('check')
  if (shown.list.rows.length > 0) {
    for (const row of [shown.list.rows[0], shown.list.rows[shown.list.rows.length - 1]]) {
      if (!(await drawn(seen.shot, row.place))) return `X shows nothing where the row ${quote(row.title)} is laid out`
    }
  }
  if (state.current !== null && shown.controlStars !== null) {
    const score = Number(byId.get(state.current)?.quality_score) || 0
    const items = document.querySelectorAll('.control-rating .el-rate__item')
    const last = score > 0 ? items[score - 1] : null
    const next = score < 5 ? items[score] : null
    if (last && inSight(last) && !(await goldOnX(seen.shot, last))) return `X shows star ${score} of the control bar unlit, the library holds ${score}`
    if (next && inSight(next) && (await goldOnX(seen.shot, next))) return `X shows star ${score + 1} of the control bar lit, the library holds ${score}`
  }
  return null
}

// A clip chosen plays on; near its end the soak no longer knows which clip
// is current, until it chooses one again.
async function choose(clip) {
  state.current = clip.id
  state.endsBy = Date.now() + (Number(clip.duration) || 0) * 1000 - 3000
}
function forgetEndedClip() {
  if (state.current !== null && Date.now() > state.endsBy) state.current = null
}

async function check() {
  checks += 1
  forgetEndedClip()
  await settle(compareWindow)
}

// --- Steering: what the soak needs in place before a step ---------------------
const panelShown = () => Boolean(document.querySelector('.playlist-panel'))
async function openPanel() {
  if (panelShown()) return
  await key('l')
  await waitFor(panelShown, 8000).catch(() => fail('L did not open the playlist panel within 8 s'))
}
// Focus out of a text field, so that the next keys are shortcut keys.
async function leaveField() {
  if (!document.activeElement?.matches('input, textarea')) return
  await clickOn('.playlist-panel .panel-title')
  await waitFor(() => !document.activeElement?.matches('input, textarea'), 3000).catch(() =>
    fail(`a click on the panel's title left the keyboard focus in ${document.activeElement?.className}`),
  )
}
const shownRows = () => readRows()?.rows ?? []
// The play list position of a visible row, by the comparison that passed.
async function clipOfRow(index) {
  const library = await readLibrary()
  const expected = expectedPlayList(library, state)
  const list = readRows()
  const first = list.atTop ? 0 : expected.findIndex((clip, i) => list.rows.every((row, j) => expected[i + j]?.title === row.title))
  return first < 0 ? null : { clip: expected[first + index], expected }
}
// Where a click meets a row: in the part of it that the list shows and
// nothing covers (a row half under the list's foot or under the action bar
// over it takes no click there); null when no such part is found.
function rowPoint(row) {
  const box = readRows()?.box
  if (!box) return null
  const top = Math.max(row.place.top, box.top)
  const bottom = Math.min(row.place.bottom, box.bottom)
  const x = row.place.left + 40
  for (const share of [0.5, 0.25, 0.75, 0.1, 0.9]) {
    const y = top + (bottom - top) * share
    const hit = document.elementFromPoint(x, y)?.closest('.playlist-item')
    if (hit && (hit.querySelector('.picture-title') ?? hit).textContent.trim() === row.title) return [x, y]
  }
  return null
}
// Marks fall off rows that leave the play list.
async function keepShownMarks() {
  const expected = expectedPlayList(await readLibrary(), state)
  const ids = new Set(expected.map((clip) => clip.id))
  state.marked = new Set([...state.marked].filter((id) => ids.has(id)))
  if (state.anchor !== null && !ids.has(state.anchor)) state.anchor = null
}

// --- The steps ----------------------------------------------------------------
const SEARCHES = ['sunset', 'beach', '日落', 'part 2', '[2019]', 'trips/2021', 'CLIP 1', '夕焼け', 'zzz', 'number 0', 'mkv', 'a']
const SORT_KEYS = ['added', 'title', 'path', 'length', 'size', 'rating']

async function search() {
  await openPanel()
  await clickOn('.playlist-panel .search-field input')
  await key('ctrl+a')
  if (random() < 0.25 || state.search) {
    await key('BackSpace')
    state.search = ''
  }
  if (!state.search || random() < 0.8) {
    const word = pick(SEARCHES)
    await typeText(word)
    state.search = word
    // xdotool types a character the keyboard map lacks through a key it
    // maps for the moment, and may lose it: what arrived is typed again.
    // Keys sent are queued, not lost: a busy page takes them a while later,
    // and only then is the text judged.
    const field = document.querySelector('.playlist-panel .search-field input')
    const arrived = () => waitFor(() => field.value === word, 5000).catch(() => {})
    if (field) await arrived()
    for (let attempt = 0; field && field.value !== word && attempt < 3; attempt += 1) {
      await key('ctrl+a')
      await key('BackSpace')
      await typeText(word)
      await arrived()
    }
    if (field && field.value !== word) await fail(`typing ${quote(word)} through X left ${quote(field.value)} in the search field`)
  }
  await leaveField()
  await keepShownMarks()
}

async function sortBy() {
  await openPanel()
  if (random() < 0.35) {
    await clickOn('.playlist-panel .sort-direction')
    state.sort = { ...state.sort, descending: !state.sort.descending }
  } else {
    if (!document.querySelector('.sort-choices')) await clickAndSee('.playlist-panel .sort-button', '.sort-choices', 'open the sort keys')
    const chosen = pick(SORT_KEYS)
    await clickOn(`.sort-choices .sort-key-${chosen}`)
    state.sort = { ...state.sort, key: chosen }
  }
}

async function toggleView() {
  await openPanel()
  await clickOn('.playlist-panel .view-toggle')
  state.pictures = !state.pictures
}

async function scroll() {
  await openPanel()
  const list = readRows()
  const x = list.box.left + list.box.width / 2
  const y = list.box.top + Math.min(200, list.box.height / 2)
  const choice = random()
  if (choice < 0.25) await wheel(x, y, 400, true)
  else if (choice < 0.4) await wheel(x, y, 400, false)
  else await wheel(x, y, 1 + below(25), random() < 0.6)
  await sleep(300)
}

async function playRow() {
  await openPanel()
  const rows = shownRows()
  if (rows.length === 0) return
  const index = below(rows.length)
  const found = await clipOfRow(index)
  const point = rowPoint(rows[index])
  if (!found?.clip || !point) return
  await clickAt(...point)
  await choose(found.clip)
}

async function step(direction) {
  const expected = expectedPlayList(await readLibrary(), state)
  const names = direction > 0 ? ['n', 'Next'] : ['p', 'Prior']
  forgetEndedClip()
  await key(pick(names))
  if (state.current === null) return
  const at = expected.findIndex((clip) => clip.id === state.current)
  const next = at < 0 ? null : expected[at + direction]
  if (next) await choose(next)
}

// Whether the play list's order or filter reads the ratings: a rating made
// then may or may not move rows at once, so the soak makes none.
const ratingsPlaced = () => state.sort.key === 'rating' || state.filter.minRating > 0

async function rateByKey() {
  forgetEndedClip()
  if (state.current === null || Date.now() > state.endsBy - 5000 || ratingsPlaced()) return
  const score = below(6)
  await key(String(score))
  const id = state.current
  await settle(async () => {
    const held = await scoreOf(id)
    return held === score ? null : `the library holds ${held} stars for the current clip ${id} after the key ${score}`
  })
}

async function mark() {
  await openPanel()
  const rows = shownRows()
  if (rows.length === 0) return
  const choice = random()
  if (choice < 0.12) {
    await key('ctrl+a')
    state.marked = new Set(expectedPlayList(await readLibrary(), state).map((clip) => clip.id))
    return
  }
  if (choice < 0.22) {
    await key('ctrl+shift+a')
    state.marked = new Set()
    state.anchor = null
    return
  }
  const index = below(rows.length)
  const found = await clipOfRow(index)
  const point = rowPoint(rows[index])
  if (!found?.clip || !point) return
  const id = found.clip.id
  if (choice < 0.7) {
    await clickAt(...point, 'ctrl')
    const next = new Set(state.marked)
    if (next.has(id)) next.delete(id)
    else next.add(id)
    state.marked = next
    state.anchor = id
  } else {
    await clickAt(...point, 'shift')
    const list = found.expected
    const to = list.findIndex((clip) => clip.id === id)
    const from = state.anchor === null ? -1 : list.findIndex((clip) => clip.id === state.anchor)
    const [first, last] = from < 0 ? [to, to] : [Math.min(from, to), Math.max(from, to)]
    const next = new Set(state.marked)
    for (let i = first; i <= last; i += 1) next.add(list[i].id)
    state.marked = next
    if (from < 0) state.anchor = id
  }
}

async function bulkRate() {
  if (state.marked.size === 0 || ratingsPlaced()) return
  const score = below(6)
  await clickAndSee('.selection-bar .action-rate', `.selection-bar .bar-choices .rate-${score}`, 'open the ratings')
  await clickOn(`.selection-bar .bar-choices .rate-${score}`)
  const ids = [...state.marked]
  await settle(async () => {
    const held = await sql(`SELECT id, quality_score FROM videos WHERE id IN (${ids.join(',')})`)
    const wrong = held.find((row) => (Number(row.quality_score) || 0) !== score)
    return wrong ? `the library holds ${wrong.quality_score} stars for clip ${wrong.id} after Rate ${score} on ${ids.length} marked clips` : null
  })
}

async function bulkTrash() {
  if (state.marked.size === 0 || state.marked.size > 6) return
  if (state.marked.has(state.current)) state.current = null
  // By path: what the user knows a clip by.
  const rows = async () => await sql('SELECT id, file_path FROM videos WHERE can_play = 1')
  const playable = async () => new Set((await rows()).map((row) => row.file_path))
  const listed = await rows()
  const before = new Set(listed.map((row) => row.file_path))
  await clickAndSee('.selection-bar .action-trash', '.el-message-box .el-message-box__btns .el-button--primary', 'ask whether to move the clips to the Trash')
  // The question names how many clips will move: never more than were marked.
  const asked = Number((document.querySelector('.el-message-box__message')?.textContent.match(/\d+/) ?? [NaN])[0])
  if (asked !== state.marked.size) await fail(`the Trash asks to move ${asked} clips, ${state.marked.size} are marked`)
  await clickOn('.el-message-box .el-message-box__btns .el-button--primary')
  const ids = [...state.marked]
  state.marked = new Set()
  state.anchor = null
  // Exactly the marked clips leave the library, and Undo brings exactly them back.
  const differsFrom = (now, wanted) => now.size !== wanted.size || [...wanted].some((id) => !now.has(id))
  const left = new Set(listed.filter((row) => !ids.includes(row.id)).map((row) => row.file_path))
  await settle(async () => {
    const now = await playable()
    return differsFrom(now, left)
      ? `Trash of ${ids.length} marked clips left ${now.size} playable clips in the library, expected ${left.size}`
      : null
  }, 15000)
  if (random() < 0.6) {
    await check()
    // As a person does: once the question has gone from the screen.
    await waitFor(() => ![...document.querySelectorAll('.el-message-box')].some((box) => box.offsetParent !== null), 8000)
    await sleep(400)
    await key('ctrl+z')
    await settle(async () => {
      const now = await playable()
      return differsFrom(now, before) ? `Ctrl+Z after Trash of ${ids.length} clips left ${now.size} playable clips in the library, expected ${before.size}` : null
    }, 15000)
  }
}

async function filter() {
  await openPanel()
  if (!document.querySelector('.playlist-panel .filter-section'))
    await clickAndSee('.playlist-panel .filter-toggle', '.playlist-panel .filter-section', 'open the filter section')
  const choice = random()
  if (choice < 0.5) {
    const stars = [...document.querySelectorAll('.filter-section .rating-stars .el-rate__item')]
    const n = 1 + below(5)
    const [x, y] = centreOf(stars[n - 1])
    await clickAt(x, y)
    state.filter = { ...state.filter, minRating: state.filter.minRating === n ? 0 : n }
  } else if (choice < 0.8) {
    const term = random() < 0.5 ? 'shorterThan' : 'longerThan'
    const seconds = 26 + below(8)
    await clickOn(`.filter-section .length-${term} input`)
    await key('ctrl+a')
    await typeText(`0:${seconds}`)
    await key('Return')
    state.filter = { ...state.filter, [term]: seconds }
  } else {
    await clickOn('.filter-section .clear-filter')
    state.filter = noFilter()
  }
  await leaveField()
  await keepShownMarks()
}

// A saved view: saved as the panel stands, or chosen by Alt+N; what it holds
// is read back from the library, not from the page.
let viewsSaved = 0
async function savedView() {
  await openPanel()
  const table = await sql("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'saved_views'")
  const views = table.length ? await sql('SELECT id, name, filter_json, search, sort_json FROM saved_views ORDER BY position ASC, id ASC') : []
  if (views.length === 0 || (random() < 0.3 && views.length < 9)) {
    if (!document.querySelector('.playlist-panel .saved-views'))
      await clickAndSee('.playlist-panel .views-toggle', '.saved-views .view-name-field input', 'open the saved views')
    await clickOn('.saved-views .view-name-field input')
    viewsSaved += 1
    const name = `view ${SEED}-${viewsSaved}-${Date.now() % 1000}`
    await typeText(name)
    await clickOn('.saved-views .save-view')
    await settle(async () => ((await sql(`SELECT id FROM saved_views WHERE name = '${name}'`)).length ? null : `the view ${quote(name)} is not in the library after Save`))
    await leaveField()
    if (document.querySelector('.playlist-panel .saved-views')) await clickOn('.playlist-panel .views-toggle')
    return
  }
  const index = below(Math.min(9, views.length))
  const view = views[index]
  await keepShownMarks()
  await key(`alt+${index + 1}`)
  const filterOf = JSON.parse(view.filter_json)
  const sortOf = JSON.parse(view.sort_json)
  state.filter = { minRating: filterOf.minRating || 0, longerThan: filterOf.longerThan || 0, shorterThan: filterOf.shorterThan || 0 }
  state.search = view.search
  state.sort = { key: sortOf.key, descending: Boolean(sortOf.descending) }
  await keepShownMarks()
}

// Keys that open and close things: the key sheet, the category panel,
// fullscreen, the playlist itself; Tab presses.
async function keySheet() {
  const name = pick(['question', 'F1'])
  await key(name)
  await waitFor(() => document.querySelector('.key-sheet'), 8000).catch(() => fail(`${name === 'F1' ? 'F1' : '?'} did not open the key sheet within 8 s`))
  await key(name)
  await waitFor(() => !document.querySelector('.key-sheet'), 8000).catch(() => fail('the key sheet did not close on its key'))
}

async function fullscreen() {
  const isFull = async () => (await shell('xprop -id $1 _NET_WM_STATE', windowId)).stdout.includes('_NET_WM_STATE_FULLSCREEN')
  const before = await isFull()
  await key(pick(['f', 'F']))
  await settle(async () => ((await isFull()) !== before ? null : `F did not ${before ? 'leave' : 'enter'} fullscreen on X within 8 s`))
  await key('f')
  await settle(async () => ((await isFull()) === before ? null : `F did not ${before ? 'enter' : 'leave'} fullscreen on X within 8 s`))
}

async function tabs() {
  const count = 1 + below(14)
  for (let i = 0; i < count; i += 1) await key(random() < 0.8 ? 'Tab' : 'shift+Tab')
  if (document.activeElement?.matches('input, textarea')) await leaveField()
}

async function panels() {
  if (state.marked.size || state.search || state.filter.minRating || state.filter.longerThan || state.filter.shorterThan) return
  const which = pick(['l', 'c'])
  await key(which)
  await sleep(500)
  await key(which)
  await sleep(300)
  if (which === 'l') await waitFor(panelShown, 8000).catch(() => fail('L, pressed twice, did not bring the playlist panel back within 8 s'))
  else await openPanel()
}

// The window answers: Escape shows the boss screen over the whole window,
// and Escape again takes it away; both must change X's picture.
async function answers() {
  const before = await look('answer-before')
  await key('Escape')
  const box = [0, 0, window.innerWidth, window.innerHeight]
  const share = async (a, b) => (await differing(a, b, box)) / (box[2] * box[3])
  let boss = null
  await settle(async () => {
    boss = await look('answer-boss')
    // The boss screen covers the whole window with a quiet ground: most
    // pixels change, and no colourful clip is left to see.
    return (await share(before, boss)) > 0.3 && boss.chroma < 0.15
      ? null
      : `the window does not answer: Escape left X's picture without the boss screen for 8 s (${Math.round(100 * (await share(before, boss)))} % of pixels changed, chroma ${boss.chroma.toFixed(2)})`
  })
  await key('Escape')
  await settle(async () => {
    const after = await look('answer-after')
    return (await share(boss, after)) > 0.3 ? null : 'the window does not answer: a second Escape left the boss screen on X for 8 s'
  })
}

// Files changed from outside, as a file manager or a shell does it; never
// the current clip.
let outsideCount = 0
async function outside() {
  const library = await readLibrary()
  const others = library.filter((clip) => clip.id !== state.current && !state.marked.has(clip.id))
  if (others.length < 10) return
  const clip = pick(others)
  outsideCount += 1
  const path = `${FOLDER}/${clip.file_path}`
  const dot = clip.file_path.lastIndexOf('.')
  const stem = clip.file_path.slice(0, dot)
  const extension = clip.file_path.slice(dot)
  const choice = random()
  let wanted
  if (choice < 0.4) {
    const target = `${stem} copy ${SEED}-${outsideCount}${extension}`
    await record(`outside: cp ${clip.file_path} -> ${target}`)
    await command(['cp', path, `${FOLDER}/${target}`])
    // Listed, and its length read (a length sort places it by that).
    wanted = async () =>
      (await sql(`SELECT id FROM videos WHERE can_play = 1 AND duration > 0 AND file_path = '${target.replaceAll("'", "''")}'`)).length === 1
  } else if (choice < 0.75) {
    const target = `${stem} renamed ${SEED}-${outsideCount}${extension}`
    await record(`outside: mv ${clip.file_path} -> ${target}`)
    await command(['mv', path, `${FOLDER}/${target}`])
    wanted = async () =>
      (await sql(`SELECT id FROM videos WHERE can_play = 1 AND file_path = '${target.replaceAll("'", "''")}'`)).length === 1 &&
      (await sql(`SELECT id FROM videos WHERE can_play = 1 AND file_path = '${clip.file_path.replaceAll("'", "''")}'`)).length === 0
  } else {
    await record(`outside: rm ${clip.file_path}`)
    await command(['rm', path])
    wanted = async () => (await sql(`SELECT id FROM videos WHERE can_play = 1 AND file_path = '${clip.file_path.replaceAll("'", "''")}'`)).length === 0
  }
  await settle(async () => ((await wanted()) ? null : `the library does not follow a change made outside within 20 s (${inputs[inputs.length - 1]})`), 20000)
  await keepShownMarks()
}

// Space on a focused button presses that button, as in any page: the soak
// takes the focus off it first.
async function playPause() {
  if (document.activeElement && document.activeElement !== document.body) await clickOn('.playlist-panel .panel-title')
  await key('space')
}

const next = () => step(1)
const previous = () => step(-1)
const STEPS = [
  [search, 12], [sortBy, 9], [toggleView, 4], [scroll, 10], [playRow, 8], [next, 5], [previous, 3],
  [rateByKey, 6], [mark, 9], [bulkRate, 5], [bulkTrash, 2], [filter, 5], [savedView, 4], [keySheet, 3],
  [fullscreen, 2], [tabs, 3], [panels, 3], [answers, 4], [outside, 4], [playPause, 2],
]
// SOAK_ONLY (step names, comma-separated) narrows the soak to those steps.
const only = (await envOf('SOAK_ONLY')).split(',').filter(Boolean)
const chosenSteps = only.length ? STEPS.filter(([run]) => only.includes(run.name)) : STEPS
const totalWeight = chosenSteps.reduce((sum, [, weight]) => sum + weight, 0)
function chooseStep() {
  let at = random() * totalWeight
  for (const [run, weight] of chosenSteps) {
    at -= weight
    if (at < 0) return run
  }
  return chosenSteps[0][0]
}

// --- The session ----------------------------------------------------------------
// The scan is done when the library stops growing; the window then shows it.
let count = -1
for (let stable = 0; stable < 3; ) {
  const now = (await sql('SELECT COUNT(*) AS n FROM videos WHERE can_play = 1'))[0]?.n ?? 0
  stable = now === count && now > 0 ? stable + 1 : 0
  count = now
  await sleep(1000)
}
let failure = null
let steps = 0
try {
  await openPanel()
  await check()
  while (Date.now() - started < SECONDS * 1000) {
    await chooseStep()()
    steps += 1
    await check()
  }
  await answers()
  await check()
} catch (error) {
  if (!(error instanceof SoakFailure)) {
    failure = `the soak could not go on: ${error.message}`
    try {
      await fail(failure)
    } catch {}
  } else failure = error.message
}
return { seed: SEED, steps, inputs: inputs.length, checks, failure }
