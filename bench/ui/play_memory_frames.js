// Run by bench/ui/play_memory_frames.sh: plays the clip and times every
// frame, in blocks that take turns between the saves going out as usual and
// the page answering them itself.
const BLOCK_SECONDS = 15
const BLOCKS = 8
await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 30000)
await click('.control-playlist')
;(await waitFor('.playlist-item')).click()
await click('.control-playlist')
const video = () => document.querySelector('#player video')
await waitFor(() => video()?.readyState >= 2 && !video().paused && video().currentTime > 0.5, 20000)

// The bridge: while held, a SavePlayPosition call is answered here. The
// page looks its handler up on every call, so the handler's prototype is
// where every save can be seen.
const handlerType = Object.getPrototypeOf(window.webkit.messageHandlers.tessel)
const post = handlerType.postMessage
let holding = false
const kinds = { with: { frames: [], saves: 0 }, without: { frames: [], saves: 0 } }
handlerType.postMessage = function (message) {
  if (message?.method === 'SavePlayPosition') {
    kinds[holding ? 'without' : 'with'].saves += 1
    if (holding) return Promise.resolve('null')
  }
  return post.call(this, message)
}

let last = performance.now()
let current = kinds.with
const tick = (now) => {
  current.frames.push(now - last)
  last = now
  if (running) requestAnimationFrame(tick)
}
let running = true
requestAnimationFrame(tick)
for (let block = 0; block < BLOCKS; block += 1) {
  holding = block % 2 === 1
  current = { frames: [] }
  await new Promise((resolve) => requestAnimationFrame(() => resolve()))
  current = holding ? kinds.without : kinds.with
  await sleep(BLOCK_SECONDS * 1000)
}
running = false
assert(!video().paused, 'the clip played throughout')
assert(kinds.with.saves > 0 && kinds.without.saves > 0, `saves seen: ${kinds.with.saves} with, ${kinds.without.saves} held`)

const summary = ({ frames, saves }) => {
  const sorted = [...frames].sort((a, b) => a - b)
  return {
    saves,
    frames: frames.length,
    longest: sorted.at(-1),
    p99: sorted[Math.floor(sorted.length * 0.99)],
    median: sorted[Math.floor(sorted.length / 2)],
  }
}
return { blockSeconds: BLOCK_SECONDS, with: summary(kinds.with), without: summary(kinds.without) }
