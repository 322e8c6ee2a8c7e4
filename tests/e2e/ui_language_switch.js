// Choosing a language in the settings dialog switches every visible text at
// once; the page title and the language attribute stay as they are.
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}
await waitFor(() => window.__tessel) // the page's script may still be starting
const visibleTexts = () =>
  ['.control-orientation', '.settings-dialog .el-dialog__title', '.settings-confirm', '.settings-cancel']
    .map((selector) => document.querySelector(selector)?.textContent.trim())

// A folder is needed to confirm; any text is stored, and scanning a missing folder finds nothing.
// The fresh configuration opens the settings at start; reopen them once a folder is stored.
await waitFor(() => visible('.settings-dialog'))
await sleep(1000) // a port conflict at start, if any, has opened it by now
await click('.settings-cancel')
await waitFor(() => !visible('.settings-dialog'))
await call('AppService', 'SaveAppVideoPath', '/nonexistent/tesselview-e2e-clips')
await click('.control-settings')
await waitFor(() => document.querySelector('.settings-path input')?.value === '/nonexistent/tesselview-e2e-clips')
const before = visibleTexts()

await click('.settings-language .el-select__wrapper')
const option = await waitFor(() =>
  [...document.querySelectorAll('.el-select-dropdown__item')].find((item) => item.textContent.trim() === 'English' && item.getClientRects().length > 0))
const names = [...document.querySelectorAll('.el-select-dropdown__item')].filter((item) => item.getClientRects().length > 0).map((item) => item.textContent.trim())
option.click()
await sleep(50)
await click('.settings-confirm')
await waitFor(() => document.querySelector('.control-orientation').textContent.trim() === 'H/V')
assert((await call('AppService', 'CheckLanguage')) === 'en', 'language stored')
assert(document.querySelectorAll('.el-message').length === 0, 'a language change shows no toast')

await click('.control-settings')
await waitFor(() => visible('.settings-dialog'))
await sleep(400)
const after = visibleTexts()
const labels = [...document.querySelectorAll('.settings-label')].filter((label) => label.getClientRects().length > 0).map((label) => label.textContent.trim())
assert(JSON.stringify(after) === JSON.stringify(['H/V', 'Settings', 'OK', 'Cancel']), `after ${after}`)
assert(JSON.stringify(labels) === JSON.stringify(['Video Server Port', 'Local Video Directory', 'Language']), `labels ${labels}`)
assert(document.title === 'tesselview', `title ${document.title}`)
assert(document.documentElement.lang === 'en', `lang ${document.documentElement.lang}`)
await sleep(1000) // let the opening transition finish
await screenshot('settings-en')

return { before, after, labels, options: names, title: document.title, lang: document.documentElement.lang }
