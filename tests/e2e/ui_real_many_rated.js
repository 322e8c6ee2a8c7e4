// Runs alone
// Timeout: 60
// Stars as a person meets them, with real clicks and X's pixels, checked
// against the library read with sqlite3. With no clip chosen, a click on the
// control bar's stars lights none, says nothing and saves nothing. Rows
// marked with Ctrl+click and Shift+click bring the action bar; Rate 4 lights
// the stars of those rows while no clip plays; with the current clip among
// them, Rate 1 changes the control bar's stars too, and the toast's Undo
// puts them back.
const rows = () => [...document.querySelectorAll('.playlist-item')]
const row = (title) => rows().find((element) => element.querySelector('.picture-title')?.textContent.trim() === title)
const centre = (element) => {
  const box = element.getBoundingClientRect()
  return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]
}
async function shell(script, ...args) {
  const result = await call('TesselTest', 'Command', ['bash', '-c', script, 'scenario', ...args.map(String)])
  assert(result.status === 0, `${script}: ${result.stderr}`)
  return result.stdout.trim()
}
const ratings = () => shell(
  'sqlite3 -cmd ".timeout 5000" "$XDG_CONFIG_HOME/brindlework/tesselview/tessel.db" ' +
    "\"SELECT group_concat(title || '=' || quality_score, ' ') FROM (SELECT title, quality_score FROM videos ORDER BY title)\"")
// The share of an element's pixels, as X shows the window, near a colour.
async function colourShare(name, element, colour) {
  const box = element.getBoundingClientRect()
  return Number(await shell(
    'id=$(xdotool search --onlyvisible --pid $PPID | tail -1); shot=$TESSEL_E2E_SHOTS/$1.png; ' +
      'import -window "$id" "$shot"; convert "$shot" -crop "$2" +repage -fuzz 12% -fill white -opaque "$3" ' +
      "-fill black +opaque white -format '%[fx:mean]' info:",
    name, `${Math.round(box.width)}x${Math.round(box.height)}+${Math.round(box.left)}+${Math.round(box.top)}`, colour))
}
const LIT = '#f7ba2a'
const failures = []
const check = (ok, what) => { if (!ok) failures.push(what) }
// X's picture may come a moment after the page has changed.
async function seen(name, element, colour, test) {
  let share = 0
  await waitFor(async () => test(share = await colourShare(name, element, colour)), 8000).catch(() => {})
  return share
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 5, 20000)
const barStars = await waitFor('.control-rating')

// --- No clip chosen: the stars take no click -------------------------------
await realClick(`.control-rating .el-rate__item:nth-child(4)`)
await realHover([200, 200]) // the stars' own hover preview is not what is judged
await sleep(600)
const litWithoutClip = await colourShare('stars-no-clip', barStars, LIT)
const disabledLook = await colourShare('stars-no-clip-grey', barStars, getComputedStyle(document.documentElement).getPropertyValue('--tv-disabled').trim())
check(litWithoutClip < 0.01, `stars lit without a clip: ${litWithoutClip}`)
check(disabledLook > 0.05, `stars without a clip not in the disabled grey: ${disabledLook}`)
check(document.querySelectorAll('.el-message').length === 0, 'a toast without a clip')
const untouched = await ratings()
check(untouched === 'a-dune=0 b-bay=0 c-cliff=0 d-delta=0 e-estuary=0', `library after the click: ${untouched}`)

// --- Rows marked with Ctrl+click and Shift+click: the action bar ----------
await realClick('.control-playlist')
await waitFor(() => rows().length === 5 && row('e-estuary'))
await waitFor(() => rows().every((element) => element.querySelector('img.picture')), 15000)
await xWindow('ctrl-click', ...centre(row('b-bay')))
await xWindow('ctrl-click', ...centre(row('c-cliff')))
await xWindow('shift-click', ...centre(row('e-estuary')))
await waitFor(() => document.querySelector('.selected-count')?.textContent.trim() === '4 selected')
const barGround = getComputedStyle(document.documentElement).getPropertyValue('--tv-sunken-ground').trim()
const barSeen = await seen('many-rated-bar', document.querySelector('.selection-bar'), barGround, (share) => share > 0.4)
check(barSeen > 0.4, `the action bar as X shows it: ${barSeen}`)

// --- Rate 4 on the four, no clip playing ----------------------------------------
async function rate(score, count) {
  await realClick('.action-rate')
  await realClick(`.selection-bar .rate-${score}`)
  await waitFor(() => [...document.querySelectorAll('.el-message')].some((toast) => toast.textContent.includes(`Rated ${count} clips`)))
  await realHover([200, 200])
}
await rate(4, 4)
const rated = await ratings()
check(rated === 'a-dune=0 b-bay=4 c-cliff=4 d-delta=4 e-estuary=4', `library after Rate 4: ${rated}`)
const starsOf = (title) => row(title).querySelector('.picture-stars')
const litRows = {}
for (const title of ['b-bay', 'c-cliff', 'd-delta', 'e-estuary']) {
  litRows[title] = await seen(`many-rated-${title}`, starsOf(title), LIT, (share) => share > 0.1)
  check(litRows[title] > 0.1, `stars of ${title} as X shows them: ${litRows[title]}`)
}
litRows['a-dune'] = await colourShare('many-rated-a-dune', starsOf('a-dune'), LIT)
check(litRows['a-dune'] < 0.01, `stars of a-dune, not rated: ${litRows['a-dune']}`)

// --- The current clip among the marked: the control bar's stars follow --------
await realClick(centre(row('c-cliff')))
await waitFor(() => document.querySelector('.picture-row.active .picture-title')?.textContent.trim() === 'c-cliff')
const barBefore = await seen('many-rated-control-bar-4', barStars, LIT, (share) => share > 0.1)
// One toast at a time: the next one's Undo then stays where it is drawn.
await waitFor(() => !document.querySelector('.el-message'), 15000)
await rate(1, 4)
const barAfter = await seen('many-rated-control-bar-1', barStars, LIT, (share) => share < barBefore / 2)
check(barAfter < barBefore / 2, `the control bar's stars for the current clip, rated 4 then 1: ${barBefore}, ${barAfter}`)
const ratedOne = await ratings()
check(ratedOne === 'a-dune=0 b-bay=1 c-cliff=1 d-delta=1 e-estuary=1', `library after Rate 1: ${ratedOne}`)

// --- Undo from the toast --------------------------------------------------------
assert(failures.length === 0, failures.join('; '))
// The toast slides in from above the window: its button is clicked once it stands still.
const undo = await waitFor('.el-message .undo-button')
let lastTop = null
await waitFor(async () => {
  const top = undo.getBoundingClientRect().top
  const still = top > 0 && top === lastTop
  lastTop = top
  await sleep(150)
  return still
}, 8000)
await realClick(centre(undo))
await waitFor(async () => (await ratings()) === 'a-dune=0 b-bay=4 c-cliff=4 d-delta=4 e-estuary=4')
await realHover([200, 200])
const barAfterUndo = await seen('many-undone-control-bar', barStars, LIT, (share) => share > barAfter * 2)
check(barAfterUndo > barAfter * 2, `the control bar's stars after the undo: ${barAfterUndo}`)

assert(failures.length === 0, failures.join('; '))
return { litWithoutClip, disabledLook, barSeen, litRows, barBefore, barAfter, barAfterUndo }
