// Runs alone
// Trash in its own home
// Timeout: 40
// Many clips at once, with real keys, clicks and pixels: three rows marked
// with Ctrl+click show marked, a tag goes on all three from the selection
// bar, its toast's Undo takes it off, it goes on again; one clip moved to
// the Trash lands in the Trash folder and leaves the list; Escape brings the
// boss screen and the marks are still there after it.
const rows = () => [...document.querySelectorAll('.playlist-item')]
const row = (title) => rows().find((element) => element.textContent.trim() === title)
const centre = (element) => {
  const box = element.getBoundingClientRect()
  return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]
}
const tagsOf = async (id) => ((await call('AppService', 'GetVideoTags', id)) ?? []).map((tag) => tag.name)
async function shell(script, ...args) {
  const result = await call('TesselTest', 'Command', ['bash', '-c', script, 'scenario', ...args.map(String)])
  assert(result.status === 0, `${script}: ${result.stderr}`)
  return result.stdout.trim()
}
// The share of a row's pixels, as X shows the window, in the colour of marked rows.
async function markedShare(name, element) {
  const box = element.getBoundingClientRect()
  const colour = getComputedStyle(document.documentElement).getPropertyValue('--tv-selected-ground').trim()
  return Number(await shell(
    'id=$(xdotool search --onlyvisible --pid $PPID | tail -1); shot=$TESSEL_E2E_SHOTS/$1.png; ' +
      'import -window "$id" "$shot"; convert "$shot" -crop "$2" +repage -fuzz 4% -fill white -opaque "$3" ' +
      "-fill black +opaque white -format '%[fx:mean]' info:",
    name, `${Math.round(box.width) - 8}x${Math.round(box.height) - 4}+${Math.round(box.left) + 4}+${Math.round(box.top) + 2}`, colour))
}

const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 4 && list
}, 20000)
const id = Object.fromEntries(clips.map((clip) => [clip.title, clip.id]))
await call('AppService', 'AddCategory', 'Mood')
await call('AppService', 'AddTagToCategory', 1, 'calm')

// --- Three rows marked with Ctrl+click ---------------------------------------
await realKey('l')
await waitFor(() => rows().length === 4)
for (const title of ['a-sea', 'b-harbour', 'c-street']) await xWindow('ctrl-click', ...centre(row(title)))
await waitFor(() => document.querySelector('.selected-count')?.textContent.trim() === '3 selected')
assert(!document.querySelector('.playlist-item.active'), 'a Ctrl+click played a clip')
// X's picture of the window may come a moment after the page has the marks.
let marked = 0
await waitFor(async () => (marked = await markedShare('many-marked', row('b-harbour'))) > 0.6, 8000).catch(() => {})
const unmarked = await markedShare('many-unmarked', row('d-forest'))
assert(marked > 0.6 && unmarked < 0.05, `marked rows as X shows them: ${marked}, unmarked: ${unmarked}`)

// --- A tag on all three, undone from the toast, and on again -----------------
async function addCalm() {
  await realClick('.action-add-tag')
  await realClick('.selection-bar .tag-chip[data-tag="calm"]')
  await waitFor(async () => (await tagsOf(id['c-street'])).includes('calm'))
}
await addCalm()
const tagged = [await tagsOf(id['a-sea']), await tagsOf(id['b-harbour']), await tagsOf(id['d-forest'])]
await waitFor('.undo-button')
await sleep(300)
await shell('id=$(xdotool search --onlyvisible --pid $PPID | tail -1); import -window "$id" "$TESSEL_E2E_SHOTS/many-toast.png"')
await realClick('.undo-button')
await waitFor(async () => (await tagsOf(id['a-sea'])).length === 0)
const afterUndo = [await tagsOf(id['b-harbour']), await tagsOf(id['c-street'])]
await addCalm()
const again = [await tagsOf(id['a-sea']), await tagsOf(id['b-harbour'])]

// --- Escape: the boss screen at once, the marks still there after it --------
await realKey('Escape')
await waitFor('.boss-mask')
await realKey('Escape')
await waitFor(() => !document.querySelector('.boss-mask'))
const afterBoss = document.querySelector('.selected-count')?.textContent.trim()

// --- One clip to the Trash ------------------------------------------------------
await realKey('ctrl+shift+a')
await waitFor(() => !document.querySelector('.selection-bar'))
await xWindow('ctrl-click', ...centre(row('d-forest')))
await waitFor(() => document.querySelector('.selected-count')?.textContent.trim() === '1 selected')
await realClick('.action-trash')
const question = (await waitFor('.el-message-box__message')).textContent.trim()
await realClick('.el-message-box__btns .el-button--primary')
await waitFor(() => rows().length === 3)
const inTrash = await shell('ls "$XDG_DATA_HOME/Trash/files"')
const stillInFolder = await shell('ls "$1"', (await call('AppService', 'CheckVideoPath')))
await screenshot('many-after-trash')

assert(JSON.stringify(tagged) === JSON.stringify([['calm'], ['calm'], []]), `tagged: ${JSON.stringify(tagged)}`)
assert(JSON.stringify(afterUndo) === JSON.stringify([[], []]), `after undo: ${JSON.stringify(afterUndo)}`)
assert(JSON.stringify(again) === JSON.stringify([['calm'], ['calm']]), `again: ${JSON.stringify(again)}`)
assert(afterBoss === '3 selected', `after the boss screen: ${afterBoss}`)
assert(question === 'Move 1 clips to the Trash?', `asked: ${question}`)
assert(inTrash === 'd-forest.mp4', `in the Trash: ${inTrash}`)
assert(!stillInFolder.includes('d-forest'), `still in the clip folder: ${stillInFolder}`)
return { marked, unmarked, tagged, afterUndo, again, afterBoss, question, inTrash }
