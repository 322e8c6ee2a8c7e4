// Bench scenario (bench/ui/first_opening.sh): the floor under the panel's
// first opening. A plain panel of the same size, colours and 24 rows of text,
// built without any framework, is opened by a real click on a plain button
// of its own, in a fresh start of our window; like ours, it is timed from
// the press to the frame that paints it, first against later openings. With
// a first click 3 s after start it is first rehearsed as ours is: drawn all
// but transparent three times, half a second after the first screen.
// What is left between its first and later openings is the engine's own
// (the first click into the page, the first drawing of a new layer, the
// script engine's tiers), which no page can pay for ahead.
const FIRST_CLICK_AT = '@FIRST_CLICK_AT@'
const LATER_OPENINGS = 4
const MARK = 'bench-plain-panel-opened'
const REHEARSALS = 3

let pressedAt = null
window.addEventListener('pointerdown', () => (pressedAt = performance.now()), true)

const button = document.createElement('div')
button.id = 'bench-plain-button'
button.textContent = 'Open'
button.style.cssText =
  'position:fixed;left:20px;top:20px;width:80px;height:30px;z-index:500;background:#445;color:#fff;font:14px sans-serif'
document.body.appendChild(button)

let panel = null
function buildPanel(unseen) {
  panel = document.createElement('div')
  panel.style.cssText =
    'position:fixed;top:0;right:0;z-index:100;display:flex;flex-direction:column;width:300px;' +
    'height:calc(100% - 60px);color:#dde;background:#23304a;box-shadow:-2px 0 5px rgba(0,0,0,.5)'
  if (unseen) panel.style.opacity = '0.01'
  let html =
    '<div style="display:flex;align-items:center;padding:10px;border-bottom:1px solid #445">' +
    '<h3 style="margin:0;font-size:16px">Playlist</h3><span style="margin-left:auto">▲ ▼ ✕</span></div>' +
    '<div style="padding:6px"><input placeholder="Search" style="width:100%"></div><div style="flex:1;overflow:auto">'
  for (let i = 1; i <= 24; i++) {
    html += `<div style="padding:8px 12px;border-bottom:1px solid #334">clip-${String(i).padStart(4, '0')}<span style="float:right">★★★</span></div>`
  }
  panel.innerHTML = html + '</div>'
  document.body.appendChild(panel)
}
function removePanel() {
  panel?.remove()
  panel = null
}
button.addEventListener('click', () => {
  if (panel) return
  buildPanel(false)
  requestAnimationFrame(() => setTimeout(() => performance.mark(MARK), 0))
})

const opened = () => performance.getEntriesByName(MARK).length
async function openByHand() {
  const before = opened()
  pressedAt = null
  await realClick('#bench-plain-button')
  await waitFor(() => opened() > before, 60000)
  assert(pressedAt !== null, 'the page saw no press of the pointer')
  return { ms: performance.getEntriesByName(MARK).at(-1).startTime - pressedAt }
}
async function closePanel() {
  removePanel()
  await sleep(400)
}

const firstFrame = await waitFor(() => performance.getEntriesByName('tessel-first-frame')[0], 30000)
if (FIRST_CLICK_AT !== 'first-screen') {
  await sleep(Math.max(0, firstFrame.startTime + 500 - performance.now()))
  for (let round = 0; round < REHEARSALS; round++) {
    buildPanel(true)
    await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(drawn, 0))))
    removePanel()
  }
  await sleep(Math.max(0, Number(FIRST_CLICK_AT) - performance.now()))
}
const clickedAt = performance.now()
const first = await openByHand()
await closePanel()
const later = []
for (let i = 0; i < LATER_OPENINGS; i++) {
  later.push(await openByHand())
  await closePanel()
}
return { at: FIRST_CLICK_AT, panel: 'plain', firstFrame: firstFrame.startTime, clickedAt, first, later }
