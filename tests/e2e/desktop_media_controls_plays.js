// Runs on a private session bus.
// Timeout: 60
// The desktop's media controls tell how often and when the playing clip was
// played (xesam:useCount, xesam:lastUsed), read by the real client playerctl:
// nothing before the play counts, one play with its time once it does.
const video = () => document.querySelector('#player video')
async function command(...argv) {
  const result = await call('TesselTest', 'Command', argv)
  if (result.status !== 0) throw new Error(`${argv.join(' ')}: status ${result.status}: ${result.stderr}`)
  return result.stdout.trim()
}
const metadata = (key) => command('playerctl', '--player=tesselview', 'metadata', key).catch(() => '')

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 20000)
await click('.control-playlist')
;(await waitFor('.playlist-item')).click()
await click('.control-playlist')
// A busy machine (the test run beside it) may take a while to start the
// clip; a clip that never starts says what the element holds.
await waitFor(() => video() && !video().paused && video().currentTime > 0.1, 30000).catch((error) => {
  throw new Error(`${error.message}: ${videoState(video())}`)
})
await waitFor(async () => (await metadata('xesam:title')) === 'counted', 5000)
const before = { useCount: await metadata('xesam:useCount'), lastUsed: await metadata('xesam:lastUsed') }
assert(before.useCount === '0' && before.lastUsed === '', `before the count: ${JSON.stringify(before)}`)

const startedAt = Date.now() / 1000
const counted = await waitFor(async () => (await metadata('xesam:useCount')) === '1' && metadata('xesam:lastUsed'), 10000)
assert(video().currentTime >= 3, `counted after ${video().currentTime} s`)
const when = Date.parse(counted) / 1000
assert(Number.isFinite(when) && Math.abs(when - startedAt) < 10, `lastUsed ${counted}`)
const memory = await call('AppService', 'GetPlayMemory')
assert(memory?.length === 1 && memory[0].play_count === 1 && Math.abs(memory[0].last_played - when) <= 1,
  `the library agrees: ${JSON.stringify(memory)}`)
return { before, lastUsed: counted }
