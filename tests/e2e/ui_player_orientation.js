// A clip marked as portrait is shown turned by 270 degrees; a landscape clip
// after it is shown upright again. The mark is made with the control bar's
// orientation button and stored in the library.
const video = () => document.querySelector('#player video')
// The turn of the picture in degrees, from its transform matrix.
const turn = () => {
  const matrix = new DOMMatrix(getComputedStyle(video()).transform)
  return (Math.round((Math.atan2(matrix.b, matrix.a) * 180) / Math.PI) + 360) % 360
}
const playingFile = () => decodeURIComponent(video()?.src ?? '').split('/').pop()

const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 2 && list
}, 20000)
const byTitle = (title) => clips.find((clip) => clip.title.startsWith(title))


async function pick(clip) {
  await click('.control-playlist') // opening reloads the list from the library
  const row = await waitFor(() =>
    [...document.querySelectorAll('.playlist-item')].find((item) => item.textContent.trim() === clip.title))
  row.click()
  await click('.control-playlist')
  await waitFor(() => playingFile() === clip.file_path)
  await waitFor(() => video().currentTime > 0.1, 15000).catch((error) => {
    const v = video()
    throw new Error(`${error.message}: src ${v?.src} paused ${v?.paused} ready ${v?.readyState} network ${v?.networkState} error ${v?.error?.message} t ${v?.currentTime}`)
  })
}

await pick(byTitle('portrait'))
const before = turn()
await click('.control-orientation')
await waitFor(() => turn() === 270)
const stored = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list.find((clip) => clip.title.startsWith('portrait') && clip.vertical_screen === 1)
})
await sleep(500)
const box = video().getBoundingClientRect()
await screenshot('portrait-clip')

await pick(byTitle('landscape'))
await waitFor(() => turn() === 0)
const afterLandscape = turn()

// Chosen again from a reloaded list, the stored mark turns it by itself.
await pick(byTitle('portrait'))
await waitFor(() => turn() === 270)

return {
  before,
  stored: stored.vertical_screen,
  afterLandscape,
  turnedBox: [Math.round(box.width), Math.round(box.height)],
}
