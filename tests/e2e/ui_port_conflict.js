// A video server that cannot listen opens the settings dialog, which shows
// the stored port (the one that failed); confirming it unchanged stores nothing.
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}
await waitFor(() => window.__tessel) // the page's script may still be starting

// Put aside the dialog that a fresh configuration opens at start.
await waitFor(() => visible('.settings-dialog'))
await sleep(1000)
await click('.settings-cancel')
await waitFor(() => !visible('.settings-dialog'))

const port = 20000 + Math.floor(Math.random() * 20000)
await call('AppService', 'SetServerPort', port)
await sleep(700)
assert(!visible('.settings-dialog'), 'the first server on the port listens without a conflict')
// A second server on the same port cannot listen.
await call('AppService', 'SetServerPort', port)
await waitFor(() => visible('.settings-dialog'), 5000)
await waitFor(() => document.querySelector('.settings-port input')?.value === String(port))

await call('AppService', 'SaveAppVideoPath', '/nonexistent/tesselview-e2e-clips')
await click('.settings-cancel')
await waitFor(() => !visible('.settings-dialog'))
await click('.control-settings')
await waitFor(() => document.querySelector('.settings-path input')?.value !== '')
await sleep(300)
await click('.settings-confirm')
await waitFor(() => !visible('.settings-dialog'))
const toasts = document.querySelectorAll('.el-message').length
assert(toasts === 0, `confirming unchanged values shows no toast (${toasts})`)

return { port, storedPort: await call('AppService', 'CheckServerPort') }
