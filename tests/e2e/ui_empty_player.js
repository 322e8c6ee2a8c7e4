// Runs alone
// (its prepare step is a first start, on the default port: another test's
// first start beside it takes the port and opens the settings dialog)
// A clip folder without a playable clip: the player says that none is there
// yet, in Simplified Chinese, and the library's error does not show. The
// key sheet lists the keys in the same language. (The state without a
// folder is the prepare step's run.)
const shown = (selector) => {
  const element = document.querySelector(selector)
  return Boolean(element && element.getClientRects().length > 0)
}
await waitFor(() => shown('.player-empty'), 10000)
const folder = await call('AppService', 'CheckVideoPath')
const title = await waitFor(async () => {
  const now = await text('.player-empty-title')
  return now.includes('暂时没有') && now
}, 10000)
assert(title === `${folder} 中暂时没有可播放的视频`, `title ${title}`)
await sleep(500)
assert(!shown('.xgplayer-error'), "the library's error shows")
await screenshot('empty-player-no-clips-zh-CN')

// Opening the playlist looks again and still finds nothing.
await click('.control-playlist')
await waitFor(() => shown('.playlist-empty'))
assert((await text('.player-empty-title')) === title, 'the hint changed after a reload that found nothing')
await click('.playlist-panel .close-button')

document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'F1', code: 'F1', bubbles: true, cancelable: true }))
await waitFor(() => shown('.key-sheet'))
assert((await text('.key-sheet-title')) === '快捷键', 'sheet title')
await screenshot('key-sheet-zh-CN')
document.querySelector('.key-sheet-mask').click()
await waitFor(() => !document.querySelector('.key-sheet'))
return { title }
