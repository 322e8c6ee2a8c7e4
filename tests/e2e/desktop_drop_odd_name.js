// A folder whose name is not UTF-8, dropped on the window as a file manager
// drops it (its bytes escaped in the address): the page could only show and
// store another name (U+FFFD for each odd byte), a folder that does not
// exist. It is refused with a warning; no dialog opens and nothing is stored.
const visibleAll = (selector) =>
  [...document.querySelectorAll(selector)].filter((element) => element.getClientRects().length > 0)
const dialogShown = () => visibleAll('.settings-dialog').length > 0

const stored = await waitFor(() => call('AppService', 'CheckVideoPath'), 10000)
const home = stored.replace(/\/clips$/, '')
const escapedHome = home.split('/').map(encodeURIComponent).join('/')
const odd = `file://${escapedHome}/caf%E9%20%FF`

const before = document.querySelectorAll('.el-message--warning').length
assert((await call('TesselTest', 'DropUriList', `${odd}\r\n`)) === 1, 'one item dropped')
await waitFor(() => document.querySelectorAll('.el-message--warning').length > before)
const warning = [...document.querySelectorAll('.el-message--warning')].at(-1).textContent.trim()
await sleep(800)
assert(!dialogShown(), 'a dialog opened for a folder whose name is not UTF-8')
assert((await call('AppService', 'CheckVideoPath')) === stored, 'the setting changed')
return { warning }
