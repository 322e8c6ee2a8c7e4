// Runs alone
// Timeout: 90
// An opening of the playlist panel still under way 150 ms after the press
// that opened it shows a spinner over the list, on X too, until the list
// comes. Here another program holds the library for 3 s (as a backup tool
// might; the library waits up to 5 s for a lock), so the panel's list waits.
const mask = () => document.querySelector('.playlist-panel .el-loading-mask:not([style*="display: none"])')
// The spinner's blue arc over the grey, veiled list.
const spinnerDrawn = (l) => l.chroma > 0.005 && l.mean[2] > l.mean[0]
const boxOf = (selector) => {
  const r = document.querySelector(selector).getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 300, 20000)
let pressedAt = null
let shownAt = null
let goneAt = null
window.addEventListener('pointerdown', () => (pressedAt = performance.now()), true)
new MutationObserver(() => {
  if (shownAt === null && mask()) shownAt = performance.now()
  if (shownAt !== null && goneAt === null && !mask()) goneAt = performance.now()
}).observe(document.body, { childList: true, subtree: true, attributes: true })

const holdLibrary = `
import os, sqlite3, sys, time
library = sqlite3.connect(os.environ['XDG_CONFIG_HOME'] + '/brindlework/tesselview/tessel.db', isolation_level=None)
library.execute('BEGIN EXCLUSIVE')
print('held', flush=True)
time.sleep(3)
library.execute('ROLLBACK')
`
await call('TesselTest', 'Command', ['sh', '-c', 'python3 -c "$0" >"$XDG_CONFIG_HOME/held" 2>&1 &', holdLibrary])
await waitFor(async () => (await call('TesselTest', 'Command', ['sh', '-c', 'cat "$XDG_CONFIG_HOME/held"'])).stdout.includes('held'), 10000)

await realClick('.control-playlist')
await waitFor(() => shownAt !== null, 10000).catch(() => {
  throw new Error('no spinner while the list waited')
})
assert(shownAt - pressedAt >= 140, `the spinner came ${Math.round(shownAt - pressedAt)} ms after the press`)
const spinnerBox = boxOf('.playlist-panel .el-loading-spinner .circular')
const seen = await waitForLook('spinner', spinnerDrawn, spinnerBox, 2000)
assert(goneAt === null, 'the spinner went before the list came')

// The library free again, the list comes and the spinner goes.
await waitFor(() => goneAt !== null, 20000)
await waitFor('.playlist-panel .playlist-item')
await waitForLook('spinner-gone', (l) => !spinnerDrawn(l), spinnerBox)
return { shownAfter: Math.round(shownAt - pressedAt), goneAfter: Math.round(goneAt - pressedAt), seen: seen.mean }
