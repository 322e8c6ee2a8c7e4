// Each container starts playing once its clip is made current in the
// playlist; the end of a clip leads to the next one in sequential order and
// playback stops after the last.
const video = () => document.querySelector('#player video')
const currentTime = () => video()?.currentTime ?? 0
const playingFile = () => decodeURIComponent(video()?.src ?? '').split('/').pop()

// The scan at start fills the library.
const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 4 && list
}, 20000)


async function pick(clip) {
  if (!document.querySelector('.playlist-panel')) await click('.control-playlist')
  const row = await waitFor(() =>
    [...document.querySelectorAll('.playlist-item')].find((item) => item.textContent.trim() === clip.title))
  row.click()
  await waitFor(() => playingFile() === clip.file_path.split('/').pop(), 5000)
}

const started = {}
for (const clip of clips) {
  await pick(clip)
  // currentTime advancing is the proof that the clip decodes and plays.
  started[clip.file_path] = await waitFor(() => currentTime() > 0.3 && Math.round(currentTime() * 100) / 100, 15000)
    .catch((error) => {
      const v = video()
      throw new Error(`${error.message}: src ${v?.src} muted ${v?.muted} paused ${v?.paused} ready ${v?.readyState} network ${v?.networkState} error ${v?.error?.message} t ${v?.currentTime}`)
    })
  if (clip === clips[0]) {
    await click('.control-playlist') // close the panel for the picture
    await sleep(300)
    await screenshot('main-playing')
  }
}

// Sequential order: the second-last clip ends, the last follows and then
// playback stops.
await pick(clips[2])
if (document.querySelector('.playlist-panel')) await click('.control-playlist')
await waitFor(() => playingFile() === clips[3].file_path.split('/').pop(), 15000)
await waitFor(() => currentTime() > 0.3, 5000)
await waitFor(() => video().ended, 15000)
await sleep(1000)
assert(playingFile() === clips[3].file_path.split('/').pop(), `still on the last clip (${playingFile()})`)
assert(video().ended && currentTime() > 1.5, 'stopped at the end of the last clip')

const nextDisabled = document.querySelector('.control-next').disabled
assert(nextDisabled, 'next is disabled on the last clip')
return { order: clips.map((clip) => clip.file_path), started, stoppedOn: playingFile() }
