// Runs alone
// Timeout: 240
// In each of the five languages, in the window's first size, and once more
// with the window as large as the screen, the playlist panel's header, its
// search row and the tools under it fit in the panel: every button, the
// title and the search field lie inside it, no text is cut (the search
// field's placeholder whole), the title, the group of the filter and the
// play orders and the close button come in that order with the close button
// at the panel's right edge, and X shows the close button's cross.
const boxOf = (element) => element.getBoundingClientRect()
const languages = { en: 'English', 'zh-CN': '简体中文', 'zh-TW': '繁體中文', ja: '日本語', ko: '한국어' }
const shown = (element) => element.getClientRects().length > 0

async function chooseLanguage(name) {
  await realClick('.control-settings')
  await waitFor(() => document.querySelector('.settings-dialog') && shown(document.querySelector('.settings-dialog')))
  await sleep(500) // the dialog's opening animation
  await realClick('.settings-language .el-select__wrapper')
  const option = await waitFor(() =>
    [...document.querySelectorAll('.el-select-dropdown__item')].find((item) => item.textContent.trim() === name && shown(item)))
  await sleep(300) // the list's opening animation
  await realClick(centreOf(option))
  await waitFor(() => document.querySelector('.settings-language').textContent.includes(name)).catch(() => {
    throw new Error(`the language field shows "${document.querySelector('.settings-language').textContent.trim()}"`)
  })
  await realClick('.settings-confirm')
  await waitFor(() => !shown(document.querySelector('.settings-dialog')), 10000)
}

// Width of a text in an element's font, as the engine lays it out.
function textWidth(text, element) {
  const style = getComputedStyle(element)
  const canvas = document.createElement('canvas').getContext('2d')
  canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`
  return canvas.measureText(text).width
}

function misfits() {
  const panel = boxOf(document.querySelector('.playlist-panel'))
  const faults = []
  const parts = [...document.querySelectorAll('.playlist-panel .panel-header *, .playlist-panel .search-row *, .playlist-panel .list-tools *')].filter(
    (element) => shown(element) && element.matches('button, input, h3, .el-input, .el-button > span'),
  )
  for (const element of parts) {
    const box = boxOf(element)
    const name = element.className || element.tagName
    if (box.left < panel.left - 0.5 || box.right > panel.right + 0.5) faults.push(`${name} lies at ${Math.round(box.left)}..${Math.round(box.right)}, the panel at ${panel.left}..${panel.right}`)
    if (element.scrollWidth > element.clientWidth + 1 && element.tagName !== 'INPUT') faults.push(`${name} cuts its text: ${element.scrollWidth} > ${element.clientWidth}`)
  }
  const input = document.querySelector('.playlist-panel .search-field input')
  const style = getComputedStyle(input)
  const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)
  const needed = textWidth(input.placeholder, input)
  if (input.scrollWidth > input.clientWidth || needed > room) faults.push(`the placeholder "${input.placeholder}" needs ${Math.ceil(needed)} px, has ${room}`)
  const title = boxOf(document.querySelector('.panel-title'))
  const group = boxOf(document.querySelector('.header-left'))
  const close = boxOf(document.querySelector('.close-button'))
  if (!(title.right <= group.left && group.right <= close.left)) faults.push('the title, the group and the close button are out of order')
  if (Math.abs(panel.right - 10 - close.right) > 1) faults.push(`the close button ends ${Math.round(panel.right - close.right)} px from the panel's right edge`)
  return faults
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 30000)
const seen = {}
for (const [code, name] of Object.entries(languages)) {
  if (code !== 'en') await chooseLanguage(name)
  await waitFor(async () => (await call('AppService', 'CheckLanguage')) === code, 10000).catch(async () => {
    await screenshot(`language-${code}`)
    throw new Error(`the language stays ${await call('AppService', 'CheckLanguage')}, wanted ${code}`)
  })
  await realClick('.control-playlist')
  await waitFor(() => document.querySelector('.playlist-panel .playlist-item'), 20000)
  await sleep(300)
  const faults = misfits()
  assert(faults.length === 0, `${code}: ${faults.join('; ')}`)
  // The cross of the close button: light strokes on the dark panel (#1e1e1e).
  const close = boxOf(document.querySelector('.close-button'))
  const cross = [close.left + 6, close.top + 6, close.width - 12, close.height - 12].map(Math.round)
  const look = await seeing(`header-${code}`, (l) => Math.min(...l.mean) > 34, cross)
  seen[code] = look.mean
  await realClick('.close-button')
  await waitFor(() => !document.querySelector('.playlist-panel'))
}
const first = [window.innerWidth, window.innerHeight]
await xWindow('fill')
await waitFor(() => window.innerWidth > first[0] && window.innerHeight > first[1], 10000)
await realClick('.control-playlist')
await waitFor(() => document.querySelector('.playlist-panel .playlist-item'), 20000)
const faults = misfits()
assert(faults.length === 0, `as large as the screen: ${faults.join('; ')}`)
const close = boxOf(document.querySelector('.close-button'))
await seeing('header-large', (l) => Math.min(...l.mean) > 34, [close.left + 6, close.top + 6, close.width - 12, close.height - 12].map(Math.round))
return { seen, first, large: [window.innerWidth, window.innerHeight] }
