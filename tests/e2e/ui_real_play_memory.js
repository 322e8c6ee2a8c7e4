// Runs alone
// Timeout: 120
// The second run after steps/leave_clips_part_way.js: X shows, in the
// pictures view, a line under the 2-minute clip's picture up to where it was
// left and a dot on the clips never counted as played; the 2-minute clip
// goes on from where it was left before the restart, the 8-second clip
// starts over.
const video = () => document.querySelector('#player video')
const showing = (name) => video()?.src.endsWith(name) && video().readyState >= 2 && !video().paused
const rowFor = (name) => [...document.querySelectorAll('.picture-row')].find((row) => row.textContent.includes(name))
const boxOf = (element) => {
  const r = element.getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}
const pick = async (name) => {
  const [x, y, w, h] = boxOf(await waitFor(() => rowFor(name)))
  await realClick([x + Math.round(w / 2), y + Math.round(h / 2)])
}
// The accent #409eff against the dark rows.
const accent = (l) => l.mean[2] > 170 && l.mean[0] < 140 && l.mean[2] > l.mean[0] + 80

const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 3 && list
}, 30000)
const idOf = (name) => clips.find((clip) => clip.file_path === name).id
const left = await call('AppService', 'GetPlayPosition', idOf('a-long.mp4'))
assert(left.position >= 50 && left.position <= 56 && left.length === 120, `kept across the restart: ${JSON.stringify(left)}`)

await realClick('.control-playlist')
await realClick('.view-toggle')
await waitFor(() => rowFor('a-long')?.querySelector('img')?.complete, 30000)
await waitFor(() => rowFor('c-fresh')?.querySelector('img')?.complete, 30000)
await realHover('.panel-title')

const watched = rowFor('a-long').querySelector('.resume-watched')
assert(watched, 'a line under the 2-minute clip')
const [lineX, lineY, lineW, lineH] = boxOf(watched)
const share = lineW / boxOf(rowFor('a-long').querySelector('.resume-line'))[2]
assert(Math.abs(share - left.position / 120) < 0.03, `the line reaches ${share}`)
const line = await waitForLook('play-memory-line', accent, [lineX, lineY, lineW, lineH])
const marks = Object.fromEntries(
  ['a-long', 'b-short', 'c-fresh'].map((name) => [name, Boolean(rowFor(name).querySelector('.unplayed-mark'))]),
)
assert(JSON.stringify(marks) === '{"a-long":true,"b-short":false,"c-fresh":true}', `marks ${JSON.stringify(marks)}`)
assert(!rowFor('b-short').querySelector('.resume-line'), 'no line where the clip would start over')
const mark = await waitForLook('play-memory-mark', accent, boxOf(rowFor('c-fresh').querySelector('.unplayed-mark')))
const [bx, by, bw] = boxOf(rowFor('b-short').querySelector('.picture-box'))
const unmarked = await look('play-memory-no-mark', [bx + bw - 10, by + 3, 7, 7])
assert(!accent(unmarked), `no dot on the played clip: ${JSON.stringify(unmarked.mean)}`)
await look('play-memory-pictures', boxOf(document.querySelector('.playlist-panel')))

await pick('a-long')
await waitFor(() => showing('a-long.mp4') && video().currentTime >= left.position, 10000)
const resumedAt = video().currentTime
assert(resumedAt < left.position + 3, `resumed at ${resumedAt}, left at ${left.position}`)
const [px, py, pw, ph] = boxOf(document.querySelector('.player-container'))
const picture = await waitForLook('play-memory-resumed', (l) => l.chroma > 0.25, [px + 20, py + 20, pw - 360, ph - 80])

await pick('b-short')
await waitFor(() => showing('b-short.mp4'), 10000)
const shortStart = video().currentTime
assert(shortStart < 2, `the 8-second clip starts over, not at ${shortStart}`)

return {
  left,
  resumedAt: Number(resumedAt.toFixed(2)),
  shortStart: Number(shortStart.toFixed(2)),
  line: line.mean,
  mark: mark.mean,
  playing: picture.chroma,
}
