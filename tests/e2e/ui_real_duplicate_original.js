// Runs alone
// Trash in its own home
// Timeout: 40
// Of "x.mp4" and its byte-identical "x (copy).mp4" (found first, same file
// time, no data on either), the Duplicates view keeps the original and says
// why, X shows that row marked, and one real click on "Move the others to
// the Trash" (and on the question's button) moves the copy there: the
// library, read with sqlite3, still plays "x.mp4".
async function shell(script, ...args) {
  const result = await call('TesselTest', 'Command', ['bash', '-c', script, 'scenario', ...args.map(String)])
  assert(result.status === 0, `${script}: ${result.stderr}`)
  return result.stdout.trim()
}
const clipRow = (path) => document.querySelector(`.duplicate-clip[data-path="${path}"]`)
const groups = () =>
  [...document.querySelectorAll('.duplicate-group')].map((group) =>
    [...group.querySelectorAll('.duplicate-clip')].map((row) => (row.classList.contains('kept') ? '*' : '') + row.dataset.path))
async function keptShare(name, element) {
  const box = element.getBoundingClientRect()
  const colour = getComputedStyle(document.documentElement).getPropertyValue('--tv-selected-ground').trim()
  return Number(await shell(
    'id=$(xdotool search --onlyvisible --pid $PPID | tail -1); shot=$TESSEL_E2E_SHOTS/$1.png; ' +
      'import -window "$id" "$shot"; convert "$shot" -crop "$2" +repage -fuzz 4% -fill white -opaque "$3" ' +
      "-fill black +opaque white -format '%[fx:mean]' info:",
    name, `${Math.round(box.width) - 8}x${Math.round(box.height) - 4}+${Math.round(box.left) + 4}+${Math.round(box.top) + 2}`, colour))
}
const playable = () => shell(
  'sqlite3 -cmd ".timeout 5000" "$XDG_CONFIG_HOME/brindlework/tesselview/tessel.db" ' +
    "\"SELECT group_concat(file_path || '=' || can_play, ' ') FROM (SELECT file_path, can_play FROM videos ORDER BY file_path)\"")

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 20000)
const firstFound = await shell('sqlite3 -cmd ".timeout 5000" "$XDG_CONFIG_HOME/brindlework/tesselview/tessel.db" "SELECT file_path FROM videos ORDER BY id LIMIT 1"')
await realClick('.control-playlist')
await waitFor('.duplicates-button')
await realClick('.duplicates-button')
await waitFor(() => groups().length === 1 && !document.querySelector('.duplicates-searching'), 15000)
const found = groups()
const reason = document.querySelector('.keep-reason')?.textContent.trim()
let kept = 0
await waitFor(async () => (kept = await keptShare('original-kept', clipRow('x.mp4'))) > 0.5, 8000).catch(() => {})
const copyRow = await keptShare('original-copy', clipRow('x (copy).mp4'))

await realClick('.trash-others')
const question = (await waitFor('.el-message-box__message')).textContent.trim()
await realClick('.el-message-box__btns .el-button--primary')
await waitFor('.duplicates-empty', 10000)
const inTrash = await shell('ls "$XDG_DATA_HOME/Trash/files"')
const library = await playable()

assert(firstFound === 'x (copy).mp4', `found first: ${firstFound}`)
assert(JSON.stringify(found) === JSON.stringify([['x (copy).mp4', '*x.mp4']]), `groups: ${JSON.stringify(found)}`)
assert(reason === 'Name without a copy mark', `the reason: ${reason}`)
assert(kept > 0.5 && copyRow < 0.05, `kept row as X shows it: ${kept}, the copy: ${copyRow}`)
assert(question === 'Move 1 clips to the Trash?', `asked: ${question}`)
assert(inTrash === 'x (copy).mp4', `in the Trash: ${inTrash}`)
assert(library === 'x (copy).mp4=0 x.mp4=1', `the library: ${library}`)
return { firstFound, found, reason, kept, copyRow, question, inTrash, library }
