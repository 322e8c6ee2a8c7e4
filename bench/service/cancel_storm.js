// Bench scenario (bench/service/cancel_storm.sh): what the program keeps
// after storms of clip-list calls the page gives up on. The run script puts
// ROUNDS, UNANSWERED and SETTLE_MS in front of this text.
//   cancelled   ROUNDS GetVideoList calls through the runtime, ten at a
//               time, each cancelled a few milliseconds to a few hundred
//               after it was made (some before the first piece, some while
//               the pieces come)
//   unanswered  UNANSWERED GetVideoList calls whose first piece comes and
//               whose later pieces nobody asks for
// Resident memory (VmRSS of the program) is read before, right after each
// storm and SETTLE_MS after it.
const rssKiB = async () => {
  const out = await call('TesselTest', 'Command', ['sh', '-c', 'grep VmRSS /proc/$PPID/status'])
  return Number(out.stdout.match(/(\d+)/)[1])
}
await sleep(3000)
const memory = { before: await rssKiB() }

const cancelledRound = async (i) => {
  const list = window.__tessel.call('AppService', 'GetVideoList')
  await sleep((i * 37) % 300)
  list.cancel()
  await list.catch(() => {})
}
for (let i = 0; i < ROUNDS; i += 10)
  await Promise.all(Array.from({ length: 10 }, (_, k) => cancelledRound(i + k)))
memory.cancelled = await rssKiB()
await sleep(SETTLE_MS)
memory.cancelledSettled = await rssKiB()

const handler = window.webkit.messageHandlers.tessel
const firstPieces = await Promise.all(
  Array.from({ length: UNANSWERED }, (_, i) =>
    handler.postMessage({ id: `unanswered-${i}`, service: 'AppService', method: 'GetVideoList', args: [] }),
  ),
)
assert(firstPieces.every((p) => p.more), 'a list came whole')
await sleep(2000) // the writers finish
memory.unanswered = await rssKiB()
await sleep(SETTLE_MS)
memory.unansweredSettled = await rssKiB()
const late = await handler.postMessage({ next: 'unanswered-0' }).then(
  () => 'answered',
  (e) => String(e.message ?? e),
)
return { memory, lateRequest: late }
