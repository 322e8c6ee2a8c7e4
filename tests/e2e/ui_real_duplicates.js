// Runs alone
// Trash in its own home
// Timeout: 40
// The Duplicates view with real clicks and pixels: of two identical clips
// and a third of the same size with other bytes, the view opened from the
// playlist header shows one group of two; the copy clicked is kept (X shows
// it marked), the other goes to the Trash after the question, lands in the
// Trash folder, and the view then has nothing left to show.
async function shell(script, ...args) {
  const result = await call('TesselTest', 'Command', ['bash', '-c', script, 'scenario', ...args.map(String)])
  assert(result.status === 0, `${script}: ${result.stderr}`)
  return result.stdout.trim()
}
const clipRow = (path) => document.querySelector(`.duplicate-clip[data-path="${path}"]`)
const groups = () =>
  [...document.querySelectorAll('.duplicate-group')].map((group) =>
    [...group.querySelectorAll('.duplicate-clip')].map((row) => (row.classList.contains('kept') ? '*' : '') + row.dataset.path))
// The share of a row's pixels, as X shows the window, in the colour of the kept copy.
async function keptShare(name, element) {
  const box = element.getBoundingClientRect()
  const colour = getComputedStyle(document.documentElement).getPropertyValue('--tv-selected-ground').trim()
  return Number(await shell(
    'id=$(xdotool search --onlyvisible --pid $PPID | tail -1); shot=$TESSEL_E2E_SHOTS/$1.png; ' +
      'import -window "$id" "$shot"; convert "$shot" -crop "$2" +repage -fuzz 4% -fill white -opaque "$3" ' +
      "-fill black +opaque white -format '%[fx:mean]' info:",
    name, `${Math.round(box.width) - 8}x${Math.round(box.height) - 4}+${Math.round(box.left) + 4}+${Math.round(box.top) + 2}`, colour))
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 3, 20000)
await realKey('l')
await waitFor('.duplicates-button')
await realClick('.duplicates-button')
await waitFor(() => groups().length === 1 && !document.querySelector('.duplicates-searching'), 15000)
const found = groups()

// The copy in the other folder is the one to keep.
await realClick(centreOf(clipRow('copies/b-sea.mp4')))
await waitFor(() => clipRow('copies/b-sea.mp4').classList.contains('kept'))
let kept = 0
await waitFor(async () => (kept = await keptShare('duplicates-kept', clipRow('copies/b-sea.mp4'))) > 0.5, 8000).catch(() => {})
const other = await keptShare('duplicates-other', clipRow('a-sea.mp4'))
const chosen = groups()

await realClick('.trash-others')
const question = (await waitFor('.el-message-box__message')).textContent.trim()
await realClick('.el-message-box__btns .el-button--primary')
await waitFor('.duplicates-empty', 10000)
const inTrash = await shell('ls "$XDG_DATA_HOME/Trash/files"')
const left = await shell('cd "$1" && find . -type f | sort | tr "\\n" " "', await call('AppService', 'CheckVideoPath'))
// The move is undoable from its toast, as every Trash move is.
const toast = (await waitFor('.undo-toast')).textContent.trim()
await waitFor(() => !document.querySelector('.el-message-box'))
await sleep(400)
await screenshot('duplicates-after-trash')

assert(JSON.stringify(found) === JSON.stringify([['*a-sea.mp4', 'copies/b-sea.mp4']]), `groups: ${JSON.stringify(found)}`)
assert(JSON.stringify(chosen) === JSON.stringify([['a-sea.mp4', '*copies/b-sea.mp4']]), `chosen: ${JSON.stringify(chosen)}`)
assert(kept > 0.5 && other < 0.05, `kept row as X shows it: ${kept}, the other: ${other}`)
assert(question === 'Move 1 clips to the Trash?', `asked: ${question}`)
assert(toast === 'Moved 1 clips to the TrashUndo', `toast: ${toast}`)
assert(inTrash === 'a-sea.mp4', `in the Trash: ${inTrash}`)
assert(left === './c-other.mp4 ./copies/b-sea.mp4', `left in the clip folder: ${left}`)
return { found, chosen, kept, other, question, toast, inTrash, left }
