// Runs alone
// Trash in its own home
// Timeout: 120
// The toast of a move to the Trash, in each of the five languages, made and
// undone with real clicks: its text and its Undo button stand apart (their
// boxes do not meet, with room between them), both inside the toast. The
// page runs once per language: each run stores the next language and
// reloads the page, which starts in it.
const rows = () => [...document.querySelectorAll('.playlist-item')]
const centre = (element) => {
  const box = element.getBoundingClientRect()
  return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]
}
async function shell(script, ...args) {
  const result = await call('TesselTest', 'Command', ['bash', '-c', script, 'scenario', ...args.map(String)])
  assert(result.status === 0, `${script}: ${result.stderr}`)
  return result.stdout.trim()
}
const LANGUAGES = ['en', 'zh-CN', 'zh-TW', 'ja', 'ko']
const LAYOUTS = '$TESSEL_E2E_SHOTS/undo-toast-layouts.json'

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 3, 20000)
const language = reloaded ? await call('AppService', 'CheckLanguage') : 'en'
await realClick('.control-playlist')
await waitFor(() => rows().length === 3).catch(async (e) => { await look('undo-stuck-open'); throw new Error(`${language} open: ${rows().length} ${e.message}`) })
await xWindow('ctrl-click', ...centre(rows()[1]))
await waitFor('.selection-bar')
await realClick('.action-trash')
await waitFor('.el-message-box__btns .el-button--primary')
await realClick('.el-message-box__btns .el-button--primary')
const toast = await waitFor(() => document.querySelector('.el-message .undo-toast')?.closest('.el-message'))
// The toast slides in from above the window: measure it once it stands still.
let lastTop = null
await waitFor(async () => {
  const top = toast.getBoundingClientRect().top
  const still = top > 0 && top === lastTop
  lastTop = top
  await sleep(150)
  return still
}, 8000)
const [whole, words, button] = [toast, toast.querySelector('.undo-toast > span'), toast.querySelector('.undo-button')].map((element) => element?.getBoundingClientRect())
const layout = {
  language,
  text: toast.textContent.trim(),
  gap: words && button ? Math.round(button.left - words.right) : null,
  inside: Boolean(words && button) && [words, button].every((box) => box.left >= whole.left && box.right <= whole.right && box.top >= whole.top && box.bottom <= whole.bottom),
}
await look(`undo-toast-${language}`)
await realClick(centre(toast.querySelector('.undo-button')))
await waitFor(() => rows().length === 3, 10000).catch(async (e) => { await look('undo-stuck-undo'); throw new Error(`${language} undo: ${rows().length} ${e.message}`) })

const layouts = [...(reloaded ? JSON.parse(await shell(`cat "${LAYOUTS}"`)) : []), layout]
const next = LANGUAGES[LANGUAGES.indexOf(language) + 1]
if (next) {
  await shell(`printf %s "$1" > "${LAYOUTS}"`, JSON.stringify(layouts))
  await call('AppService', 'SetLanguage', next)
  await call('TesselTest', 'ReloadPage')
  await new Promise(() => {})
}
assert(JSON.stringify(layouts.map((entry) => entry.language)) === JSON.stringify(LANGUAGES), `languages: ${JSON.stringify(layouts)}`)
const bad = layouts.filter(({ gap, inside }) => !(gap >= 8) || !inside)
assert(bad.length === 0, `toasts whose Undo meets the text: ${JSON.stringify(bad)}`)
return layouts
