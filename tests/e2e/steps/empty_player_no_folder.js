// No clip folder: the settings dialog opens at start; once it is put aside,
// the player says where the folder is set, not the library's error.
const shown = (selector) => {
  const element = document.querySelector(selector)
  return Boolean(element && element.getClientRects().length > 0)
}
await waitFor(() => shown('.settings-dialog'), 10000)
await click('.settings-cancel')
await waitFor(() => !shown('.settings-dialog'))
await waitFor(() => shown('.player-empty'))
const title = await text('.player-empty-title')
const detail = await text('.player-empty-detail')
assert(title === '尚未设置视频目录', `title ${title}`)
assert(detail.includes('「设置」'), `detail ${detail}`)
await sleep(500)
assert(!shown('.xgplayer-error'), "the library's error shows")
await screenshot('empty-player-no-folder-zh-CN')
return { title, detail }
