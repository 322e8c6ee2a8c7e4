// The about dialog: the product details and the ten shipped sponsor names,
// twice over in a track that scrolls upwards and holds still under the pointer.
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}
await waitFor(() => window.__tessel) // the page's script may still be starting
// Measured against the area, so that the dialog's own opening motion does not count.
const trackTop = () =>
  document.querySelector('.sponsor-track').getBoundingClientRect().top -
  document.querySelector('.sponsor-area').getBoundingClientRect().top

// A fresh configuration opens the settings at start; put them aside first.
await waitFor(() => visible('.settings-dialog'))
await sleep(1000) // a port conflict at start, if any, has opened it by now
await click('.settings-cancel')
await waitFor(() => !visible('.settings-dialog'))
await click('.control-about')
await waitFor(() => visible('.about-dialog'))
await waitFor('.sponsor-row')
const copies = [...document.querySelectorAll('.sponsor-copy')]
const names = [...copies[0].querySelectorAll('.sponsor-row')].map((row) => row.textContent.trim())
assert(copies.length === 2, 'two copies of the list')
assert(names.length === 10 && names[0] === '赞助001' && names[9] === '赞助010', `names ${names}`)
assert(copies[1].getAttribute('aria-hidden') === 'true', 'second copy hidden from assistive technology')
const values = [...document.querySelectorAll('.about-value')].map((value) => value.textContent.trim())

const start = trackTop()
await sleep(800)
const moved = start - trackTop()
assert(moved > 2, `the names scroll up (moved ${moved})`)

const area = document.querySelector('.sponsor-area')
area.dispatchEvent(new MouseEvent('mouseenter'))
await sleep(300)
// A busy machine may still be settling the pause into the animation's clock:
// the position is read once the pause has taken hold.
const track = document.querySelector('.sponsor-track')
await waitFor(() => track.getAnimations().every((animation) => animation.playState === 'paused' && !animation.pending))
const heldAt = trackTop()
await sleep(800)
const whilePaused = heldAt - trackTop()
assert(Math.abs(whilePaused) < 0.5, `held still under the pointer (moved ${whilePaused})`)
area.dispatchEvent(new MouseEvent('mouseleave'))
await sleep(600)
const resumed = heldAt - trackTop()
assert(resumed > 2, `scrolls on after the pointer leaves (moved ${resumed})`)

const areaBox = area.getBoundingClientRect()
const dialogBox = document.querySelector('.about-dialog').getBoundingClientRect()
await sleep(1000) // let the opening transition finish
await screenshot('about-zh-CN')

// The same dialog in English, after a language change through the settings.
document.querySelector('.about-dialog .el-dialog__headerbtn').click()
await waitFor(() => !visible('.about-dialog'))
await call('AppService', 'SaveAppVideoPath', '/nonexistent/tesselview-e2e-clips')
if (!visible('.settings-dialog')) await click('.control-settings')
await waitFor(() => document.querySelector('.settings-path input')?.value !== '')
await click('.settings-language .el-select__wrapper')
const english = await waitFor(() =>
  [...document.querySelectorAll('.el-select-dropdown__item')].find((item) => item.textContent.trim() === 'English' && item.getClientRects().length > 0))
english.click()
await sleep(50)
await click('.settings-confirm')
await waitFor(() => !visible('.settings-dialog'))
await click('.control-about')
await waitFor(() => visible('.about-dialog'))
await sleep(400)
const englishTitle = await text('.about-dialog .el-dialog__title')
assert(englishTitle === 'About', `title ${englishTitle}`)
await sleep(1000) // let the opening transition finish
await screenshot('about-en')

return {
  names,
  values,
  moved,
  whilePaused,
  resumed,
  areaHeight: Math.round(areaBox.height),
  dialogWidth: Math.round(dialogBox.width),
  englishTitle,
}
