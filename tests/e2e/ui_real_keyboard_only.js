// Runs alone
// Timeout: 180
// The program without the pointer, through the real keyboard and X's
// pixels: Space starts the play list's first clip, L opens the playlist with
// its list focused, Down to the 40th row shows the focus ring around it,
// Enter plays it (the library's 40th clip in the list's order, as sqlite3
// reads it), Shift+Down twice marks three rows and brings the action bar,
// Tab walks the controls with the ring seen on them, Enter on the focused
// settings button opens its dialog, Tab to the dialog's close button and
// Enter close it, and the focus is back on the settings button; the same
// for the about dialog.
const video = () => document.querySelector('#player video')
const playingFile = () => decodeURIComponent(video()?.src ?? '').split('/').pop()
const list = () => document.querySelector('.playlist-items')
const rowAt = (index) => document.querySelector(`.playlist-item[data-index="${index}"]`)
const boxOf = (element, grow = 0) => {
  const r = element.getBoundingClientRect()
  return [r.left - grow, r.top - grow, r.width + 2 * grow, r.height + 2 * grow].map(Math.round)
}
async function shell(script, ...args) {
  const result = await call('TesselTest', 'Command', ['bash', '-c', script, 'scenario', ...args.map(String)])
  assert(result.status === 0, `${script}: ${result.stderr}`)
  return result.stdout.trim()
}
// The share of a region's pixels, as X shows the window, in one colour.
async function colourShare(name, [left, top, width, height], colour) {
  return Number(await shell(
    'id=$(xdotool search --onlyvisible --pid $PPID | tail -1); shot=$TESSEL_E2E_SHOTS/$1.png; ' +
      'import -window "$id" "$shot"; convert "$shot" -crop "$2" +repage -fuzz 6% -fill white -opaque "$3" ' +
      "-fill black +opaque white -format '%[fx:mean]' info:",
    name, `${width}x${height}+${left}+${top}`, colour))
}
const colour = (name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim()
const ring = colour('--tv-focus-ring')
// Waits until X shows at least `share` of the region in the colour.
async function seeColour(name, region, wanted, share) {
  let seen = 0
  await waitFor(async () => (seen = await colourShare(name, region(), wanted)) >= share, 15000).catch(() => {
    throw new Error(`${name}: ${seen} of the region in ${wanted}`)
  })
  return seen
}
// The edges of a box, 3 px wide, where a ring drawn around or inside it lies.
const edgeStrip = (element) => {
  const [left, top, width] = boxOf(element)
  return [left + 10, top, width - 20, 3]
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 60, 30000)
const inOrder = JSON.parse(await shell(
  'sqlite3 -json "$XDG_CONFIG_HOME/brindlework/tesselview/tessel.db" ' +
    '"SELECT id, title, file_path FROM videos WHERE can_play = 1 ORDER BY created_at, id"'))
assert(inOrder.length === 60, `clips in the library: ${inOrder.length}`)
const fileOf = (clip) => clip.file_path.split('/').pop()

// Space with no clip chosen: the first clip of the play list plays.
await realKey('space')
await waitFor(() => playingFile() === fileOf(inOrder[0]) && video().currentTime > 0.2, 20000).catch(() => {
  throw new Error(`after Space: ${playingFile()}, wanted ${fileOf(inOrder[0])}`)
})
await seeing('first-clip', clipShown, '.player-container')

// L: the panel opens with its list focused; Down 39 times to the 40th row.
await realKey('l')
await waitFor(() => document.activeElement === list() && rowAt(0), 15000)
for (let step = 0; step < 39; step++) await realKey('Down')
const fortieth = await waitFor(() => document.querySelector('.playlist-item.focus-row[data-index="39"]'), 15000)
const row = () => rowAt(39)
const listBox = list().getBoundingClientRect()
const rowBox = row().getBoundingClientRect()
assert(rowBox.top >= listBox.top - 1 && rowBox.bottom <= listBox.bottom + 1, `the 40th row lies outside the list: ${rowBox.top}..${rowBox.bottom}`)
assert(fortieth.textContent.trim() === inOrder[39].title, `the 40th row shows ${fortieth.textContent.trim()}, the library ${inOrder[39].title}`)
const ringOnRow = await seeColour('ring-on-40th-row', () => edgeStrip(row()), ring, 0.6)
// The row above has no ring.
const ringAbove = await colourShare('no-ring-on-39th-row', edgeStrip(rowAt(38)), ring)
assert(ringAbove < 0.2, `a ring on the 39th row too: ${ringAbove}`)

// Enter plays it.
await realKey('Return')
await waitFor(() => playingFile() === fileOf(inOrder[39]) && video().currentTime > 0.2, 20000).catch(() => {
  throw new Error(`after Enter: ${playingFile()}, wanted ${fileOf(inOrder[39])}`)
})

// Shift+Down twice: three rows marked, the action bar over the list's foot.
await realKey('shift+Down', 'shift+Down')
const bar = await waitFor('.selection-bar', 10000)
await waitFor(() => bar.querySelector('.selected-count')?.textContent.trim() === '3 selected', 10000).catch(() => {
  throw new Error(`marked: ${bar.querySelector('.selected-count')?.textContent}`)
})
const marked = [...document.querySelectorAll('.playlist-item.selected')].map((element) => Number(element.dataset.index))
assert(JSON.stringify(marked) === '[39,40,41]', `marked rows ${marked}`)
await seeColour('action-bar', () => { const [l, t, w] = boxOf(bar); return [l + 10, t, w - 20, 2] }, colour('--tv-accent'), 0.6)
await seeColour('42nd-row-marked', () => { const [l, t, w, h] = boxOf(rowAt(41)); return [l + 12, t + 4, w - 24, h - 8] }, colour('--tv-selected-ground'), 0.4)

// Tab through the controls to the settings button, the ring seen on the way.
const settingsButton = document.querySelector('.control-settings')
const rings = []
const order = []
for (let step = 0; step < 60 && document.activeElement !== settingsButton; step++) {
  await realKey('Tab')
  await sleep(150)
  const focused = document.activeElement
  order.push(`${focused?.tagName}.${[...(focused?.classList ?? [])].join('.')}:${focused?.getAttribute('aria-label') ?? focused?.textContent.trim().slice(0, 12)}`)
  if (rings.length < 3 && focused?.matches('.control-button:not(.control-settings), .bar-action, .header-button')) {
    rings.push(await seeColour(`tab-ring-${rings.length}`, () => boxOf(focused, 4), ring, 0.08))
  }
}
assert(document.activeElement === settingsButton, `Tab never reached the settings button: ${document.activeElement?.className}`)
assert(rings.length === 3, `rings seen on ${rings.length} controls`)
const ringOnSettings = await seeColour('ring-on-settings', () => boxOf(settingsButton, 4), ring, 0.08)

// Enter on a focused button opens its dialog, which takes the focus; Tab to
// the dialog's close button and Enter close it, and the focus is back on the
// button, its ring seen again.
async function dialogByKeys(name, opener) {
  await realKey('Return')
  const dialog = await waitFor(() => [...document.querySelectorAll('.el-dialog')].find((element) => element.offsetParent !== null && element.contains(document.activeElement)), 10000)
  const dialogBox = boxOf(dialog)
  // The dialog's even ground over the colourful clip.
  await seeing(`${name}-open`, (l) => l.chroma < 0.1, dialogBox)
  const close = dialog.querySelector('.el-dialog__headerbtn')
  for (let step = 0; step < 15 && document.activeElement !== close; step++) await realKey('Tab')
  assert(document.activeElement === close, `${name}: Tab never reached the dialog's close button: ${document.activeElement?.className}`)
  await realKey('Return')
  await waitFor(() => dialog.offsetParent === null || !dialog.isConnected, 10000)
  await seeing(`${name}-closed`, clipShown, dialogBox)
  await waitFor(() => document.activeElement === opener, 10000).catch(() => {
    throw new Error(`${name}: the focus after closing: ${document.activeElement?.className}`)
  })
  return seeColour(`${name}-ring-back`, () => boxOf(opener, 4), ring, 0.08)
}
const ringBack = await dialogByKeys('settings', settingsButton)
// On to the about button, past the stars.
const aboutButton = document.querySelector('.control-about')
for (let step = 0; step < 5 && document.activeElement !== aboutButton; step++) await realKey('Tab')
assert(document.activeElement === aboutButton, `Tab never reached the about button: ${document.activeElement?.className}`)
const aboutRingBack = await dialogByKeys('about', aboutButton)
return { ringOnRow, ringAbove, rings, ringOnSettings, ringBack, aboutRingBack, order }
