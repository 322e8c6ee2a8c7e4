// First run of ui_real_play_memory, with the real pointer: the 2-minute
// clip is left at 50 s for the 8-second clip, which plays past half its
// length (a counted play); back on the 2-minute clip it goes on from 50 s;
// the 8-second clip, left part-way too, starts over; Ctrl+Q closes.
const video = () => document.querySelector('#player video')
const showing = (name) => video()?.src.endsWith(name) && video().readyState >= 2 && !video().paused
const rowFor = (name) => [...document.querySelectorAll('.playlist-item')].find((row) => row.textContent.includes(name))
const pick = async (name) => {
  const box = (await waitFor(() => rowFor(name))).getBoundingClientRect()
  await realClick([Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)])
}
const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 3 && list
}, 30000)
const idOf = (name) => clips.find((clip) => clip.file_path === name).id

await realClick('.control-playlist')
await pick('a-long')
await waitFor(() => showing('a-long.mp4') && video().duration > 100, 15000)
video().currentTime = 49 // where a drag on the progress bar would take it
await waitFor(() => video().currentTime >= 50.2, 10000)

await pick('b-short')
await waitFor(() => showing('b-short.mp4'), 10000)
const left = await waitFor(async () => {
  const saved = await call('AppService', 'GetPlayPosition', idOf('a-long.mp4'))
  return saved.position >= 50 && saved
}, 5000)
assert(left.position <= 52 && left.length === 120, `left at ${JSON.stringify(left)}`)
await waitFor(() => video().currentTime >= 4.6, 10000)

await pick('a-long')
await waitFor(() => showing('a-long.mp4') && video().currentTime >= left.position, 10000)
const resumedAt = video().currentTime
assert(resumedAt < left.position + 3, `resumed at ${resumedAt}, left at ${left.position}`)

await pick('b-short')
await waitFor(() => showing('b-short.mp4'), 10000)
const shortStart = video().currentTime
assert(shortStart < 2, `the 8-second clip starts over, not at ${shortStart}`)

const memory = await waitFor(async () => {
  const list = await call('AppService', 'GetPlayMemory')
  return list?.find((m) => m.video_id === idOf('b-short.mp4'))?.play_count === 1 && list
}, 5000)
await call('TesselTest', 'ExpectWindowClose')
await realKey('ctrl+q')
await sleep(10000)
throw new Error(`the window did not close on Ctrl+Q (${JSON.stringify({ left, resumedAt, shortStart, memory })})`)
