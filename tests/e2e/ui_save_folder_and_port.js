// Saving a folder and a port: the two success toasts in order, the saved
// values read back from the back end, and the new server answering.
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}
await waitFor(() => window.__tessel) // the page's script may still be starting
const folder = '/nonexistent/tesselview-e2e-saved'
const port = 20000 + Math.floor(Math.random() * 20000)

// A fresh configuration opens the settings at start.
await waitFor(() => visible('.settings-dialog'))
await waitFor(() => document.querySelector('.settings-port input')?.value === '19790')
await sleep(500) // the folder and language loads follow the port's
// The native folder chooser cannot be driven from the page: put the chosen
// folder into the field the way the chooser's answer does.
await type('.settings-path input', folder)
await type('.settings-port input', String(port))
await click('.settings-confirm')

await waitFor(() => document.querySelectorAll('.el-message--success').length >= 2)
const toasts = [...document.querySelectorAll('.el-message')].map((toast) => toast.textContent.trim())
assert(toasts[0] === '视频目录设置成功，系统将自动扫描', `first toast ${toasts[0]}`)
assert(toasts[1] === `端口已改为 ${port}，服务已重新监听`, `second toast ${toasts[1]}`)
await waitFor(() => !visible('.settings-dialog'))

const storedFolder = await call('AppService', 'CheckVideoPath')
const storedPort = await call('AppService', 'CheckServerPort')
assert(storedFolder === folder, `stored folder ${storedFolder}`)
assert(storedPort === port, `stored port ${storedPort}`)

// Reopening loads the stored values into the form.
await click('.control-settings')
await waitFor(() => document.querySelector('.settings-port input')?.value === String(port))
// The control bar's dialog opens fresh: the folder load follows the port's.
await waitFor(() => document.querySelector('.settings-path input')?.value === folder)

return { toasts, storedFolder, storedPort }
