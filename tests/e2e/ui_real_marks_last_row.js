// Runs alone
// Timeout: 40
// The action bar over the foot of the playlist leaves every row reachable:
// with the first row marked by a real Ctrl+click, the list scrolled to its
// end with the real wheel shows its last row above the bar, as X shows it,
// and a real Shift+click there marks all fourteen.
const rows = () => [...document.querySelectorAll('.playlist-item')]
const row = (title) => rows().find((element) => element.textContent.trim() === title)
const centre = (element) => {
  const box = element.getBoundingClientRect()
  return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]
}
async function shell(script, ...args) {
  const result = await call('TesselTest', 'Command', ['bash', '-c', script, 'scenario', ...args.map(String)])
  assert(result.status === 0, `${script}: ${result.stderr}`)
  return result.stdout.trim()
}
// The share of a box's pixels, as X shows the window, in a colour.
async function colourShare(name, [left, top, width, height], colour) {
  return Number(await shell(
    'id=$(xdotool search --onlyvisible --pid $PPID | tail -1); shot=$TESSEL_E2E_SHOTS/$1.png; ' +
      'import -window "$id" "$shot"; convert "$shot" -crop "$2" +repage -fuzz 4% -fill white -opaque "$3" ' +
      "-fill black +opaque white -format '%[fx:mean]' info:",
    name, `${width}x${height}+${left}+${top}`, colour))
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 14, 20000)
await realClick('.control-playlist')
await waitFor(() => row('clip-14'))
await xWindow('ctrl-click', ...centre(row('clip-01')))
const bar = await waitFor('.selection-bar')
await sleep(300)
// The wheel over the list, down to its end.
await realHover(centre(row('clip-05')))
for (let turn = 0; turn < 12; turn++) await call('TesselTest', 'Command', ['xdotool', 'click', '5'])
const list = document.querySelector('.playlist-items')
await waitFor(() => list.scrollTop + list.clientHeight >= list.scrollHeight - 1, 5000).catch(() => {})
await sleep(300)
const last = row('clip-14').getBoundingClientRect()
const barTop = bar.getBoundingClientRect().top
const clear = last.bottom <= barTop
await xWindow('shift-click', ...centre(row('clip-14')))
await waitFor(() => document.querySelector('.selected-count')?.textContent.trim() === '14 selected', 4000).catch(() => {})
const count = document.querySelector('.selected-count')?.textContent.trim()
// X shows the last row marked, above the bar.
const markedColour = getComputedStyle(document.documentElement).getPropertyValue('--tv-selected-ground').trim()
let marked = 0
await waitFor(async () => {
  const now = row('clip-14').getBoundingClientRect()
  const top = bar.getBoundingClientRect().top
  const box = [Math.round(now.left) + 6, Math.round(now.top) + 3, Math.round(now.width) - 12, Math.round(Math.min(now.bottom, top) - now.top) - 6]
  marked = box[3] > 4 ? await colourShare('last-row-marked', box, markedColour) : 0
  return marked > 0.5
}, 8000).catch(() => {})
assert(clear, `the last row lies under the action bar: row bottom ${last.bottom}, bar top ${barTop}`)
assert(count === '14 selected', `after the Shift+click on the last row: ${count}`)
assert(marked > 0.5, `the last row as X shows it: ${marked}`)
return { lastBottom: last.bottom, barTop, count, marked }
