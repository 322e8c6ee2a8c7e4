// A folder dropped on the window, as a file manager drops it (text/uri-list).
// Each drop is handed to the window's drop handling by the driver
// (TesselTest.DropUriList), so that every kind of drop is tried quickly;
// ui_folder_drag drags with the mouse from a drag source window.
// One local folder opens the settings dialog with it in the folder field,
// ready to confirm as if chosen; a file, several items or an address on
// another machine only warn and change nothing; the page never navigates.
const visibleAll = (selector) =>
  [...document.querySelectorAll(selector)].filter((element) => element.getClientRects().length > 0)
const dialogShown = () => visibleAll('.settings-dialog').length > 0
const folderField = () => visibleAll('.settings-dialog .settings-path input')[0]?.value
const drop = (...uris) => call('TesselTest', 'DropUriList', `# dragged\r\n${uris.join('\r\n')}\r\n`)
const fileUri = (path) => 'file://' + path.split('/').map(encodeURIComponent).join('/')

const stored = await waitFor(() => call('AppService', 'CheckVideoPath'), 10000)
const home = stored.replace(/\/clips$/, '')
const dropped = `${home}/more clips`
const page = location.href
assert(!dialogShown(), 'no dialog at start with a folder set')

// Refused drops: a warning toast each, no dialog, nothing stored.
const refusals = [
  [[fileUri(`${home}/clips/beach.mp4`)], 'That is not a folder'],
  [[fileUri(dropped), fileUri(`${home}/clips`)], 'Drop only one folder'],
  [['https://example.org/clips/'], 'Only a folder on this computer can be used'],
  [['file://elsewhere.example/srv/clips'], 'Only a folder on this computer can be used'],
]
const warnings = []
for (const [uris, message] of refusals) {
  const before = document.querySelectorAll('.el-message--warning').length
  await drop(...uris)
  await waitFor(() => document.querySelectorAll('.el-message--warning').length > before)
  const shown = [...document.querySelectorAll('.el-message--warning')].at(-1).textContent.trim()
  assert(shown === message, `warning for ${uris}: ${shown}`)
  warnings.push(shown)
}
await sleep(300)
assert(!dialogShown(), 'a refused drop opens no dialog')
assert((await call('AppService', 'CheckVideoPath')) === stored, 'a refused drop stores nothing')

// One folder: the dialog with the folder in its field, even after the
// stored folder has loaded; confirming stores it like a chosen folder.
assert((await drop(fileUri(dropped))) === 1, 'one item dropped')
await waitFor(dialogShown)
await sleep(800) // the stored settings load when the dialog opens
assert(folderField() === dropped, `folder field ${folderField()}`)
await screenshot('folder-dropped')
assert((await call('AppService', 'CheckVideoPath')) === stored, 'nothing stored before confirming')
visibleAll('.settings-dialog .settings-confirm')[0].click()
await waitFor(() => !dialogShown())
assert((await call('AppService', 'CheckVideoPath')) === dropped, 'the dropped folder is stored')
const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.some((clip) => clip.title.startsWith('harbour')) && list
}, 10000)
assert(location.href === page, `the page stayed: ${location.href}`)

return { warnings, stored: dropped, clips: clips.map((clip) => clip.title) }
