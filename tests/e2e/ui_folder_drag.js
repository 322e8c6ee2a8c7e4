// Timeout: 150
// Runs alone: it moves the mouse pointer, which every window shares.
// A real X drag and drop, as from a file manager: a stand-in file manager
// window (tessel-drag-source, a GTK drag source that offers a file list as
// text/uri-list) and the mouse moved by xdotool. A folder dropped on the
// window opens the settings with it in the folder field; a file only warns.
// The web view, which has drop handling of its own, never sees the drop:
// the page stays where it is.
const visibleAll = (selector) =>
  [...document.querySelectorAll(selector)].filter((element) => element.getClientRects().length > 0)
const dialogShown = () => visibleAll('.settings-dialog').length > 0
const folderField = () => visibleAll('.settings-dialog .settings-path input')[0]?.value
const fileUri = (path) => 'file://' + path.split('/').map(encodeURIComponent).join('/')

// Drags URI from the stand-in onto our window and lets go; answers what the
// drag source saw ("dropped" or "cancelled"). Our window goes to the top left
// corner and the drag source below it, and the whole path of the drag stays
// left of where a centred window begins.
const dragScript = `
set -e
driver=$(readlink /proc/$PPID/exe)
"$(dirname "$driver")/tessel-drag-source" "$1" >"$2" 2>/dev/null &
source=$(xdotool search --sync --onlyvisible --name '^tessel-drag-source$' | head -1)
xdotool windowmove --sync "$source" 0 850
target=$(xdotool search --all --onlyvisible --pid $PPID --name '^tesselview$' | head -1)
xdotool windowmove --sync "$target" 0 0 windowraise "$target"
eval "$(xdotool getwindowgeometry --shell "$source")"
from_x=$((X + 100)); from_y=$((Y + 100))
eval "$(xdotool getwindowgeometry --shell "$target")"
to_x=$((X + 200)); to_y=$((Y + 300))
sleep 0.3
xdotool mousemove --sync $from_x $from_y mousedown 1
for step in $(seq 1 12); do
  xdotool mousemove $((from_x + (to_x - from_x) * step / 12)) $((from_y + (to_y - from_y) * step / 12))
  sleep 0.05
done
sleep 0.4
xdotool mousemove $((to_x + 4)) $((to_y + 4))
sleep 0.4
xdotool mouseup 1
wait
cat "$2"
`
async function drag(uri) {
  const result = await call('TesselTest', 'Command', ['sh', '-c', dragScript, 'drag', uri, `${home}/drag.log`])
  if (result.status !== 0) throw new Error(`drag failed: ${result.status} ${result.stdout} ${result.stderr}`)
  return result.stdout.trim()
}

const stored = await waitFor(() => call('AppService', 'CheckVideoPath'), 10000)
const home = stored.replace(/\/clips$/, '')
const page = location.href

const fileOutcome = await drag(fileUri(`${home}/clips/beach.mp4`))
await waitFor('.el-message--warning', 5000).catch(() => {
  throw new Error(`assertion failed: no warning after dropping a file (drag source: ${fileOutcome})`)
})
assert((await text('.el-message--warning')) === 'That is not a folder', 'warning for a file')
assert(!dialogShown(), 'no dialog for a file')

const folder = `${home}/more clips`
const folderOutcome = await drag(fileUri(folder))
await waitFor(dialogShown, 5000).catch(() => {
  throw new Error(`assertion failed: no settings dialog after dropping a folder (drag source: ${folderOutcome})`)
})
await sleep(800) // the stored settings load when the dialog opens
assert(folderField() === folder, `folder field ${folderField()}`)
assert(location.href === page, `the page stayed: ${location.href}`)
await screenshot('folder-dragged')

return { fileOutcome, folderOutcome, folder: folderField() }
