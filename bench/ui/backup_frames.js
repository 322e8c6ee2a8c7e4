// Run by bench/ui/backup_frames.sh: plays the clip and times every frame,
// in blocks that take turns between changes of 100 clips (each takes a copy
// of the library first) and of 99 clips (no copy).
const BLOCK_SECONDS = 15
const BLOCKS = 8
const ids = await waitFor(async () => {
  const rows = await call('TesselTest', 'Command', ['sqlite3', `${await home()}/tessel.db`, 'SELECT id FROM videos ORDER BY id LIMIT 100'])
  const list = rows.stdout.trim().split('\n').map(Number)
  return list.length === 100 && list
}, 30000)
async function home() {
  return (await call('TesselTest', 'Command', ['sh', '-c', 'echo "$XDG_CONFIG_HOME/brindlework/tesselview"'])).stdout.trim()
}
await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 60000)
await click('.control-playlist')
;(await waitFor('.playlist-item')).click()
await click('.control-playlist')
const video = () => document.querySelector('#player video')
await waitFor(() => video()?.readyState >= 2 && !video().paused && video().currentTime > 0.5, 20000)

const kinds = { with: { frames: [], changes: 0 }, without: { frames: [], changes: 0 } }
let last = performance.now()
let current = kinds.with
let running = true
const tick = (now) => {
  current.frames.push(now - last)
  last = now
  if (running) requestAnimationFrame(tick)
}
requestAnimationFrame(tick)
for (let block = 0; block < BLOCKS; block += 1) {
  const copying = block % 2 === 0
  const kind = copying ? kinds.with : kinds.without
  current = { frames: [] }
  await new Promise((resolve) => requestAnimationFrame(() => resolve()))
  current = kind
  const end = performance.now() + BLOCK_SECONDS * 1000
  for (let score = 1; performance.now() < end; score = (score % 5) + 1) {
    await call('AppService', 'RateVideos', copying ? ids : ids.slice(1), score)
    kind.changes += 1
  }
}
running = false
assert(!video().paused, 'the clip played throughout')

const summary = ({ frames, changes }) => {
  const sorted = [...frames].sort((a, b) => a - b)
  return {
    changes,
    frames: frames.length,
    longest: sorted.at(-1),
    p99: sorted[Math.floor(sorted.length * 0.99)],
    median: sorted[Math.floor(sorted.length / 2)],
  }
}
return { blockSeconds: BLOCK_SECONDS, with: summary(kinds.with), without: summary(kinds.without) }
