// Timeout: 150
// A clip paused for longer than the clip server keeps a connection that
// takes no bytes (20 s) goes on from the same place when play is pressed,
// with no error: the player asks again with a range.
const video = () => document.querySelector('#player video')
const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 1 && list
}, 20000)
await click('.control-playlist')
const row = await waitFor(() => document.querySelector('.playlist-item'))
row.click()
await click('.control-playlist')
await waitFor(() => video()?.currentTime > 0.5, 45000)
const errors = []
const seeks = []
video().addEventListener('error', () => errors.push(video().error?.message || 'media error'))
video().addEventListener('seeking', () => seeks.push(video().currentTime))

video().pause()
await waitFor(() => video().paused)
const pausedAt = video().currentTime
await sleep(26000)
assert(video().currentTime === pausedAt, 'stays paused')

await video().play()
// Read at once, not on a timer that a busy machine may hold back.
const resumedAt = video().currentTime
assert(resumedAt >= pausedAt - 0.05 && resumedAt < pausedAt + 2, `went on from ${pausedAt}, not from ${resumedAt}`)
await waitFor(() => video().currentTime > pausedAt + 1.5, 30000)
await screenshot('resumed-after-long-pause')
const toasts = [...document.querySelectorAll('.el-message--error')].map((toast) => toast.textContent.trim())
assert(errors.length === 0 && !video().error, `media errors: ${JSON.stringify(errors)}`)
assert(seeks.length === 0, `the player jumped: ${JSON.stringify(seeks)}`)
assert(toasts.length === 0, `error toasts: ${JSON.stringify(toasts)}`)
return { clip: clips[0].file_path, pausedAt, resumedAt, playingAt: video().currentTime, seeks }
