// First start with no clip folder stored: the settings dialog opens by itself,
// shows the stored defaults, and refuses to confirm without a folder.
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}
await waitFor(() => window.__tessel) // the page's script may still be starting

assert((await call('AppService', 'CheckVideoPath')) === '', 'the configuration home starts without a folder')
await waitFor(() => visible('.settings-dialog'))
await waitFor(() => document.querySelector('.settings-port input')?.value === '19790')
assert((await text('.settings-dialog .el-dialog__title')) === '设置', 'dialog title in Simplified Chinese')
const labels = [...document.querySelectorAll('.settings-label')].map((label) => label.textContent.trim())
assert(JSON.stringify(labels) === JSON.stringify(['视频服务端口', '本地视频目录路径', '使用语言']), `labels ${labels}`)
assert(document.querySelector('.settings-path input').value === '', 'folder field empty')
assert((await text('.settings-language')).includes('简体中文'), 'language shows its display name')

const dialogBox = document.querySelector('.settings-dialog').getBoundingClientRect()
const centreOffset = [
  Math.round(dialogBox.left + dialogBox.width / 2 - window.innerWidth / 2),
  Math.round(dialogBox.top + dialogBox.height / 2 - window.innerHeight / 2),
]
await sleep(1000) // let the opening transition finish
await screenshot('settings-zh-CN')

await click('.settings-confirm')
const toast = await waitFor('.el-message--error')
const toastText = toast.textContent.trim()
assert(toastText === '请选择目录', `toast ${toastText}`)
await sleep(300)
assert(visible('.settings-dialog'), 'the dialog stays open')
assert((await call('AppService', 'CheckVideoPath')) === '', 'nothing stored')

return { width: Math.round(dialogBox.width), centreOffset, toast: toastText }
