// A rating given in one run of the program is there in the next: in the
// library and on the stars once the clip is current again.
const shownStars = () =>
  document.querySelectorAll('.control-rating .el-rate__item .el-rate__icon.is-active').length

const [clip] = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 1 && list
}, 20000)
assert(clip.quality_score === 4, `stored rating ${clip.quality_score}`)
assert(shownStars() === 0, 'no stars before a clip is current')

await click('.control-playlist')
;(await waitFor('.playlist-item')).click()
await click('.control-playlist')
await waitFor(() => shownStars() === 4)
return { stored: clip.quality_score, shown: shownStars() }
