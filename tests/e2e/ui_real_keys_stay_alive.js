// Runs alone
// Timeout: 300
// The keys of the key sheet still act after whatever came before them, on a
// library of 300 clips: the playlist opened and closed by L, Tab pressed past
// the last control, fullscreen and the boss screen over it, the settings and
// about dialogs opened and closed from the keyboard, a confirmation box, the
// category manager. After each, real keys through X, and X's picture shows
// each key's work: the key sheet drawn, the panel drawn, the boss screen dark
// over a playing clip, the window filling the screen.
const video = () => document.querySelector('#player video')
const shown = (selector) => Boolean(document.querySelector(selector))
// Drawn, not only in the page (a closed dialog of the UI library stays there hidden).
const drawn = (selector) => [...document.querySelectorAll(selector)].some((element) => element.getClientRects().length > 0)
const isFullscreen = () => call('TesselTest', 'IsFullscreen')
const bossShown = (l) => l.chroma < 0.12 && l.backgroundShare < 0.6
let shots = 0
const shot = (what) => `${String(++shots).padStart(3, '0')}-${what.replace(/[^a-z0-9]+/gi, '-')}`

async function keyShows(after, key, selector, check) {
  await realKey(key)
  await waitFor(selector, 8000).catch(() => { throw new Error(`after ${after}, ${key} showed no ${selector}`) })
  await seeing(shot(`${after} ${key}`), check, selector).catch((error) => {
    throw new Error(`after ${after}, X does not show ${selector} after ${key}: ${error.message}`)
  })
}

async function keyHides(after, key, selector) {
  await realKey(key)
  await waitFor(() => !shown(selector), 8000).catch(() => { throw new Error(`after ${after}, ${key} left ${selector}`) })
}

// ? or F1 shows the key sheet; Escape takes it away.
async function sheetKey(after, key = 'question') {
  await keyShows(after, key, '.key-sheet', darkPanel)
  await keyHides(after, 'Escape', '.key-sheet')
}

// L draws the playlist panel where the clip was; L takes it away.
async function playlistKey(after) {
  await keyShows(after, 'l', '.playlist-panel', darkPanel)
  await keyHides(after, 'l', '.playlist-panel')
}

// Escape hides the playing clip behind the dark boss screen; Escape brings it back.
async function bossKey(after) {
  await realKey('Escape')
  await seeing(shot(`${after} boss`), bossShown).catch((error) => {
    throw new Error(`after ${after}, Escape showed no boss screen on X: ${error.message}`)
  })
  await realKey('Escape')
  await waitFor(() => !shown('.boss-mask'), 8000)
  await seeing(shot(`${after} back`), clipShown, '#player').catch((error) => {
    throw new Error(`after ${after}, the second Escape did not bring the clip back: ${error.message}`)
  })
}

// F fills the screen; F brings the window back.
async function fullscreenKey(after) {
  await realKey('f')
  await waitFor(isFullscreen, 8000).catch(() => { throw new Error(`after ${after}, F did not fill the screen`) })
  await seeing(shot(`${after} full`), (l) => l.width >= 1900 && l.height >= 1000)
  await realKey('f')
  await waitFor(async () => !(await isFullscreen()), 8000).catch(() => { throw new Error(`after ${after}, F did not leave fullscreen`) })
}

async function keysAct(after, { f1 = false, fullscreen = false } = {}) {
  await sheetKey(after)
  if (f1) await sheetKey(after, 'F1')
  await playlistKey(after)
  if (fullscreen) await fullscreenKey(after)
  await bossKey(after)
}

// Tab until the focus is on the element (within the page's controls).
async function tabTo(selector, what) {
  for (let i = 0; i < 40; i++) {
    if (document.activeElement?.closest(selector)) return
    await realKey('Tab')
  }
  throw new Error(`Tab never reached ${what}`)
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 300, 60000)

// The playlist opened by L, a clip chosen, the playlist closed by L.
await realKey('l')
await waitFor('.playlist-item', 20000)
await realClick('.playlist-item')
await waitFor(() => video()?.currentTime > 0.3, 20000)
await keyHides('the first clip', 'l', '.playlist-panel')
await seeing(shot('playing'), clipShown, '#player')
await bossKey('the playlist opened and closed by L')
await keysAct('the playlist opened and closed by L', { f1: true })

// Tab past the last control, again and again.
for (let i = 0; i < 25; i++) await realKey('Tab')
await keysAct('Tab pressed 25 times', { f1: true, fullscreen: true })

// Fullscreen, then the boss screen over it and back to fullscreen.
await realKey('f')
await waitFor(isFullscreen, 8000)
await realKey('Escape')
await seeing(shot('boss over fullscreen'), bossShown)
await waitFor(async () => !(await isFullscreen()), 8000)
await realKey('Escape')
await waitFor(isFullscreen, 8000)
await waitFor(() => !shown('.boss-mask'), 8000)
await sheetKey('the boss screen over fullscreen')
await playlistKey('the boss screen over fullscreen')
await realKey('f')
await waitFor(async () => !(await isFullscreen()), 8000).catch(() => { throw new Error('F after the boss screen over fullscreen did not leave it') })
await keysAct('fullscreen and the boss screen over it', { f1: true })

// The settings dialog opened and closed from the keyboard; its confirmation box too.
const dialogs = [
  ['the settings dialog', '.control-settings', '.settings-dialog', '.settings-cancel'],
  ['the about dialog', '.control-about', '.about-dialog', '.about-dialog .el-dialog__headerbtn'],
]
for (const [what, opener, dialog, closer] of dialogs) {
  await tabTo(opener, `the button of ${what}`)
  await realKey('Return')
  await waitFor(() => drawn(dialog), 8000)
  await tabTo(closer, `the close button of ${what}`)
  await realKey('Return')
  await waitFor(() => !drawn(dialog), 8000)
  await keysAct(`${what} opened and closed by keys`)
}

// A confirmation box, from the settings dialog, answered by the keyboard.
await tabTo('.control-settings', 'the settings button')
await realKey('Return')
await waitFor(() => drawn('.settings-dialog'), 8000)
await tabTo('.settings-clear-history', 'the button that clears the play history')
await realKey('Return')
await waitFor(() => drawn('.el-message-box'), 8000)
await tabTo('.el-message-box__btns .el-button:not(.el-button--primary)', 'the box\'s cancel button')
await realKey('Return')
await waitFor(() => !drawn('.el-message-box'), 8000)
await tabTo('.settings-cancel', 'the cancel button of the settings dialog')
await realKey('Return')
await waitFor(() => !drawn('.settings-dialog'), 8000)
await keysAct('a confirmation box', { f1: true })

// The category manager opened and closed by C.
await keyShows('C', 'c', '.category-manage', darkPanel)
await keyHides('C', 'c', '.category-manage')
await keysAct('the category manager opened and closed by C', { fullscreen: true })
return { looks: shots }
