// Runs alone: it moves the mouse pointer and presses keys in the focused window.
// The folder chooser, opened with the real pointer from the settings dialog
// of a first start, belongs to the main window as X and the window manager
// see it: transient for it (WM_TRANSIENT_FOR), modal, and placed over it,
// centred, wholly on the screen. Escape on the real keyboard closes it and
// leaves the folder field as it was.
const visibleAll = (selector) =>
  [...document.querySelectorAll(selector)].filter((element) => element.getClientRects().length > 0)
const folderField = () => visibleAll('.settings-dialog .settings-path input')[0]?.value

async function run(script, ...args) {
  const result = await call('TesselTest', 'Command', ['sh', '-c', script, 'chooser', ...args])
  if (result.status !== 0) throw new Error(`${args[0] ?? 'command'} failed: ${result.stdout} ${result.stderr}`)
  return result.stdout.trim()
}

// The main window (the driver, $PPID, shows it) and the X facts of the
// chooser once it shows, as shell assignments.
const windowFacts = `
set -e
main=$(xdotool search --all --onlyvisible --pid $PPID --name '^tesselview$' | head -1)
dialog=""
for _ in $(seq 100); do
  dialog=$(xdotool search --all --onlyvisible --pid $PPID --name '^请选择视频目录$' | head -1)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { echo "no chooser window"; exit 1; }
sleep 0.5
echo "main=$main"
echo "dialog=$dialog"
echo "transient_for=$(xprop -id "$dialog" WM_TRANSIENT_FOR | sed -n 's/.*window id # \\(0x[0-9a-f]*\\).*/\\1/p')"
if xprop -id "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL; then echo modal=yes; else echo modal=no; fi
eval "$(xdotool getwindowgeometry --shell "$main")"
echo "main_x=$X main_y=$Y main_w=$WIDTH main_h=$HEIGHT"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
echo "dialog_x=$X dialog_y=$Y dialog_w=$WIDTH dialog_h=$HEIGHT"
eval "$(xdotool getdisplaygeometry --shell)"
echo "screen_w=$WIDTH screen_h=$HEIGHT"
`
const parse = (text) =>
  Object.fromEntries(
    text
      .split(/\s+/)
      .filter((pair) => pair.includes('='))
      .map((pair) => pair.split('='))
      .map(([key, value]) => [key, /^\d+$/.test(value) ? Number(value) : value]),
  )

// A first start: the settings dialog asks for a folder.
const button = await waitFor(() => visibleAll('.settings-dialog .settings-select-dir')[0], 10000)
await sleep(800) // the dialog's opening animation
assert(folderField() === '', 'no folder at a first start')
const box = button.getBoundingClientRect()
const x = Math.round(box.left + box.width / 2)
const y = Math.round(box.top + box.height / 2)
await run(
  'main=$(xdotool search --all --onlyvisible --pid $PPID --name "^tesselview$" | head -1); ' +
    'xdotool windowactivate --sync "$main" mousemove --window "$main" "$1" "$2" click 1',
  String(x),
  String(y),
)
const facts = parse(await run(windowFacts))

const xprop = await call('TesselTest', 'Command', ['xprop', '-id', String(facts.dialog), 'WM_TRANSIENT_FOR'])
assert(
  Number(facts.transient_for) === Number(facts.main),
  `the chooser is transient for ${facts.transient_for || 'no window'}, not the main window ${facts.main}: ${xprop.stdout}`,
)
assert(facts.modal === 'yes', 'the chooser is not modal (_NET_WM_STATE)')
const centre = (x, w) => x + w / 2
const off = [
  centre(facts.dialog_x, facts.dialog_w) - centre(facts.main_x, facts.main_w),
  centre(facts.dialog_y, facts.dialog_h) - centre(facts.main_y, facts.main_h),
]
const summary = `chooser ${facts.dialog_w}x${facts.dialog_h}+${facts.dialog_x}+${facts.dialog_y}, window ${facts.main_w}x${facts.main_h}+${facts.main_x}+${facts.main_y}`
// A few pixels of the window manager's frame either way.
assert(Math.abs(off[0]) <= 32 && Math.abs(off[1]) <= 32, `not centred on the window (${off}): ${summary}`)
assert(
  facts.dialog_x >= 0 &&
    facts.dialog_y >= 0 &&
    facts.dialog_x + facts.dialog_w <= facts.screen_w &&
    facts.dialog_y + facts.dialog_h <= facts.screen_h,
  `partly off the screen: ${summary}`,
)

// Escape closes it; nothing is chosen.
await run('xdotool windowactivate --sync "$1" key --clearmodifiers Escape', String(facts.dialog))
await waitFor(async () => {
  const shown = await call('TesselTest', 'Command', [
    'xdotool',
    'search',
    '--all',
    '--onlyvisible',
    '--name',
    '^请选择视频目录$',
  ])
  return shown.stdout.trim() === ''
}, 10000)
await sleep(300)
assert(folderField() === '', `the folder field after Escape: ${folderField()}`)
return { summary, offset: off }
