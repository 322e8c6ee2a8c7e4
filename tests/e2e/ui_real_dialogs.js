// Runs alone
// Timeout: 300
// The stars and the dialogs under the real pointer and keyboard, while a clip
// plays, with X's picture checked: the clicked stars turn gold; the settings
// and about dialogs show light over a dimmed window and, closed by each of
// their roads, leave the clip showing and moving; the key sheet goes on a
// click; a confirmation box is answered by clicks on its buttons.
const video = () => document.querySelector('#player video')
const record = async () => (await call('AppService', 'GetVideoList'))[0]
// The element of those the selector finds that is on screen (the settings
// dialog has two instances).
const shown = (selector) => [...document.querySelectorAll(selector)].find((e) => e.getClientRects().length > 0)
const boxOf = (element) => {
  const r = element.getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}
const picture = () => {
  const [x, y, w, h] = boxOf(document.querySelector('#player'))
  return [x, y + 80, w, h - 160]
}
// A patch of the picture at its top centre, clear of dialogs and the key sheet.
const patch = () => {
  const [x, y, w] = picture()
  return [x + Math.round(w / 2) - 40, y + 10, 80, 60]
}

const light = (l) => Math.min(...l.mean) > 170
// The clip plays on as X shows it: the left of the picture (the pattern's
// moving band, none of the player's marks) changes within a second.
async function clipMovesOnX(name) {
  const [x, y, w, h] = picture()
  const region = [x, y, Math.round(w * 0.4), h]
  await waitFor(async () => {
    const first = await look(`${name}-a`, region)
    await sleep(1000)
    return (await differing(first, await look(`${name}-b`, region), region)) > 0
  }, 20000).catch(() => {
    throw new Error(`${name}: the clip's picture stands still on X`)
  })
}
async function clickShown(selector) {
  await realClick(centreOf(await waitFor(() => shown(selector))))
}
const bareBar = () => {
  const [x, y, , h] = boxOf(document.querySelector('.control-panel'))
  return [x + 20, y + Math.round(h / 2)]
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 20000)
await realClick('.control-playlist')
await realClick('.playlist-item')
await waitFor(() => video()?.currentTime > 0.3, 15000)
await realClick('.control-playlist')
await waitFor(() => !document.querySelector('.playlist-panel'))
const lit = await seeing('lit', clipShown, patch())
const brightness = (l) => l.mean[0] + l.mean[1] + l.mean[2]
const dimmed = (l) => brightness(l) < brightness(lit) * 0.7
const undimmed = (l) => clipShown(l) && brightness(l) > brightness(lit) * 0.85
const seen = {}

// Stars: a click on the third turns three gold; on the third again clears
// the rating, every star grey; on the fifth turns all five gold.
for (const [star, rating, goldTo] of [
  [3, 3, 3],
  [3, 0, 0],
  [5, 5, 5],
]) {
  await realClick(`.control-rating .el-rate__item:nth-child(${star})`)
  await realHover(bareBar()) // no hover preview of the stars
  await waitFor(async () => (await record()).quality_score === rating, 5000)
  assert(document.querySelector('.control-rating').getAttribute('aria-valuenow') === String(rating), `stars show ${rating}`)
  if (goldTo > 0) seen[`star${star}`] = (await seeing(`stars-${star}-gold`, gold, starsBox(1, goldTo))).mean
  if (goldTo < 5) {
    const grey = await seeing(`stars-${star}-${rating}-grey`, (l) => !gold(l), starsBox(goldTo + 1, 5))
    assert(!gold(grey), `after star ${star}, the stars past ${goldTo} look gold: ${JSON.stringify(grey)}`)
  }
}

// The settings and about dialogs, each closed by every road it has: the
// dialog shows light over the dimmed clip, and afterwards the clip shows and
// plays on.
const overlayPoint = () => [picture()[0] + 20, picture()[1] + 20]
const dialogs = [
  ['.control-settings', '.settings-dialog', 'Cancel', () => clickShown('.settings-dialog .settings-cancel')],
  ['.control-settings', '.settings-dialog', 'close mark', () => clickShown('.settings-dialog .el-dialog__headerbtn')],
  ['.control-settings', '.settings-dialog', 'overlay', () => realClick(overlayPoint())],
  ['.control-about', '.about-dialog', 'close mark', () => clickShown('.about-dialog .el-dialog__headerbtn')],
  ['.control-about', '.about-dialog', 'overlay', () => realClick(overlayPoint())],
]
for (const [button, dialog, road, close] of dialogs) {
  const name = `${dialog.slice(1)}-${road.replace(' ', '-')}`
  await realClick(button)
  const element = await waitFor(() => shown(dialog), 5000)
  await seeing(`${name}-open`, light, boxOf(element))
  await seeing(`${name}-dimmed`, dimmed, patch())
  await close()
  await waitFor(() => !shown(dialog), 5000).catch(() => {
    throw new Error(`${dialog} stays open after its ${road}`)
  })
  const after = await seeing(`${name}-closed`, undimmed, patch())
  const whole = await look(`${name}-window`)
  assert(whole.backgroundShare < 0.3, `after the ${road} of ${dialog}, the window is its background: ${whole.backgroundShare}`)
  assert(!video().paused, `the clip paused with the ${road} of ${dialog}`)
  await clipMovesOnX(`${name}-moving`)
  seen[name] = after.mean
}

// The key sheet from the keyboard, taken away by a click on it.
await realKey('question')
const sheet = await waitFor('.key-sheet')
await seeing('sheet', darkPanel, boxOf(sheet))
await seeing('sheet-dimmed', dimmed, patch())
await realClick('.key-sheet')
await waitFor(() => !document.querySelector('.key-sheet'))
await seeing('sheet-gone', undimmed, patch())

// A confirmation box answered by the pointer: Cancel keeps the category, the
// confirm button deletes it.
await call('AppService', 'AddCategory', 'Scenery')
await realClick('.control-category')
await waitFor('.delete-category')
const categories = async () => (await call('AppService', 'GetCategories')) ?? []
for (const [answer, button, left] of [
  ['cancel', '.el-message-box__btns .el-button:not(.el-button--primary)', 1],
  ['confirm', '.el-message-box__btns .el-button--primary', 0],
]) {
  await realClick('.delete-category')
  const box = await waitFor(() => shown('.el-message-box'), 5000)
  const region = boxOf(box)
  seen[answer] = (await seeing(`confirm-box-${answer}`, light, region)).mean
  await clickShown(button)
  await waitFor(() => !shown('.el-message-box'), 5000)
  await waitFor(async () => (await categories()).length === left, 5000)
  await seeing(`confirm-box-${answer}-gone`, (l) => !light(l), region)
}
await waitFor(() => document.querySelector('.category-empty'), 5000)
await realClick('.manage-close')
await waitFor(() => !document.querySelector('.category-manage'))
await seeing('end', undimmed, patch())
await clipMovesOnX('end-moving')
return seen
