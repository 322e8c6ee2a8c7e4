// First run of ui_rating_restart: four stars for the only clip.
await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 20000)
await click('.control-playlist')
;(await waitFor('.playlist-item')).click()
await click('.control-playlist')
await waitFor(() => document.querySelector('#player video')?.src.endsWith('rated.mp4'))
await click('.control-rating .el-rate__item:nth-child(4)')
const toast = await waitFor('.el-message--success')
assert(toast.textContent.trim() === '评分已更新', `toast ${toast.textContent.trim()}`)
return { rated: 4 }
