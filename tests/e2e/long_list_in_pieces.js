// A list of a few megabytes crosses the real bridge in pieces and arrives
// whole and unchanged, text beyond ASCII, quotes and brackets included,
// beside a short call. Underneath, the pieces joined are the answer's text
// byte for byte; a call dropped mid-way holds nothing more, and asking
// past it fails with a clear error.
// A list written in pieces while the page takes them (TesselTest.SlowList)
// arrives equal to the same list sent as one text, also when the page asks
// for its pieces ahead of time; a failure after its
// first pieces fails the call; a cancel or a page reload mid-way stops the
// writer, and the bridge still answers.
const slowElement = (i) => ({
  a_id: i,
  b_title: i % 7 ? `clip ${i}, [x] {y}` : `夏の海 "${i}" \\`,
  c_tags: [i, { k: '],' }],
  d_url: null,
})
const writerAtRest = async () => {
  const writer = await call('TesselTest', 'SlowListWriter')
  return !writer.writing && writer
}
if (reloaded) {
  // The page that asked went away mid-way: the writer stopped, and nothing
  // is held for its call.
  const writer = await waitFor(writerAtRest, 20000)
  assert(writer.stopped && writer.written < 400000, `writer after the reload: ${JSON.stringify(writer)}`)
  const held = await window.webkit.messageHandlers.tessel.postMessage({ next: 'slow-reload' }).then(
    () => 'answered',
    (e) => String(e.message ?? e),
  )
  assert(held === 'no answer pieces held for call slow-reload', held)
  assert((await call('TesselTest', 'Echo', 'after reload')) === 'after reload', 'bridge after the reload')
  return { writtenBeforeReload: writer.written }
}
// Keys in byte order: the echo sends them back sorted.
const list = Array.from({ length: 30000 }, (_, i) => ({
  a_id: i,
  b_title: i % 7 ? `clip ${i}, [x] {y}` : `夏の海 "${i}" \\`,
  c_tags: [i, { k: '],' }],
  d_url: null,
}))
const listText = JSON.stringify(list)
assert(listText.length > 2 * 1024 * 1024, `only ${listText.length} characters`)

const [echoed, short] = await Promise.all([call('TesselTest', 'Echo', list), call('TesselTest', 'Echo', 'short')])
assert(JSON.stringify(echoed) === listText, 'the long list changed on its way')
assert(short === 'short', `short result ${short}`)

const handler = window.webkit.messageHandlers.tessel
const ask = (message) => handler.postMessage(message)
const parts = []
let piece = await ask({ id: 'whole-text', service: 'TesselTest', method: 'Echo', args: [list] })
assert(typeof piece === 'object' && piece.more === true, `a long answer came as ${typeof piece}`)
for (parts.push(piece.part); piece.more; parts.push(piece.part)) piece = await ask({ next: 'whole-text' })
assert(parts.length >= 3, `${parts.length} pieces`)
// The answer's text is UTF-8 on the back end's side: compare what the page
// gets, character for character.
assert(parts.join('') === listText, 'the pieces joined are not the answer text')

piece = await ask({ id: 'dropped', service: 'TesselTest', method: 'Echo', args: [list] })
assert(piece.more, 'first piece of the dropped call')
assert((await ask({ cancel: 'dropped' })) === null, 'cancel answers null')
const after = await ask({ next: 'dropped' }).then(
  () => 'answered',
  (e) => String(e.message ?? e),
)
assert(after === 'no answer pieces held for call dropped', after)
assert((await call('TesselTest', 'Echo', 7)) === 7, 'bridge works after a dropped call')

// Written in pieces while the page takes them, through the real bridge.
const slowCount = 40000
const slowList = Array.from({ length: slowCount }, (_, i) => slowElement(i))
const slowText = JSON.stringify(slowList)
const slowParts = []
piece = await ask({ id: 'slow-text', service: 'TesselTest', method: 'SlowList', args: [slowCount, 20, -1] })
assert(typeof piece === 'object' && piece.more === true, `the slow list came as ${typeof piece}`)
for (slowParts.push(piece.part); piece.more; slowParts.push(piece.part)) piece = await ask({ next: 'slow-text' })
assert(slowParts.length >= 3, `${slowParts.length} pieces of the slow list`)
assert(slowParts.join('') === slowText, 'the slow pieces joined are not the list text')
// Asked for all at once while they are still being written, the pieces
// come in order, and the request past the last one fails.
piece = await ask({ id: 'slow-ahead', service: 'TesselTest', method: 'SlowList', args: [slowCount, 20, -1] })
const ahead = await Promise.allSettled(slowParts.map(() => ask({ next: 'slow-ahead' })))
const aheadParts = [piece.part, ...ahead.slice(0, -1).map((r) => r.value?.part)]
assert(aheadParts.join('') === slowText, 'asked for ahead, the slow pieces joined are not the list text')
assert(ahead.at(-2).value.more === false, 'the last piece says there is more')
const past = ahead.at(-1)
assert(
  past.status === 'rejected' && String(past.reason?.message ?? past.reason) === 'no answer pieces held for call slow-ahead',
  `past the last piece: ${past.status} ${past.reason}`,
)
const wholeParts = []
piece = await ask({ id: 'whole-slow', service: 'TesselTest', method: 'Echo', args: [slowList] })
for (wholeParts.push(piece.part); piece.more; wholeParts.push(piece.part)) piece = await ask({ next: 'whole-slow' })
assert(wholeParts.join('') === slowParts.join(''), 'written in pieces, the list is not the one sent as one text')
const throughRuntime = await call('TesselTest', 'SlowList', slowCount, 5, -1)
assert(JSON.stringify(throughRuntime) === slowText, 'the slow list changed through the runtime')

// A failure after the first pieces went out fails the call with its text.
const broken = await call('TesselTest', 'SlowList', slowCount, 5, 30000).then(
  () => 'resolved',
  (e) => e.message,
)
assert(broken === 'the list broke at element 30000', broken)

// Cancel mid-way: the request waiting for a piece fails, the writer stops.
piece = await ask({ id: 'slow-cancel', service: 'TesselTest', method: 'SlowList', args: [400000, 100, -1] })
assert(piece.more, 'first piece of the cancelled list')
const waiting = ask({ next: 'slow-cancel' }).then(
  () => 'answered',
  (e) => String(e.message ?? e),
)
assert((await ask({ cancel: 'slow-cancel' })) === null, 'cancel answers null')
const cancelledWriter = await waitFor(writerAtRest, 10000)
assert(
  cancelledWriter.stopped && cancelledWriter.written < 400000,
  `writer after cancel: ${JSON.stringify(cancelledWriter)}`,
)
const waited = await waiting
assert(waited === 'call slow-cancel was cancelled' || waited === 'answered', waited)
assert((await call('TesselTest', 'Echo', 8)) === 8, 'bridge works after a cancelled list')

// The runtime's own cancel stops the writer as well.
const viaRuntime = call('TesselTest', 'SlowList', 400000, 100, -1)
await waitFor(async () => (await call('TesselTest', 'SlowListWriter')).written > 20000, 10000)
viaRuntime.cancel()
assert((await viaRuntime.catch((e) => e.name)) === 'CancelledError', 'runtime cancel')
const runtimeWriter = await waitFor(writerAtRest, 10000)
assert(runtimeWriter.stopped, `writer after the runtime's cancel: ${JSON.stringify(runtimeWriter)}`)

// A reload mid-way, with a request waiting for a piece; the scenario runs
// again after it (reloaded above).
piece = await ask({ id: 'slow-reload', service: 'TesselTest', method: 'SlowList', args: [400000, 100, -1] })
assert(piece.more, 'first piece before the reload')
ask({ next: 'slow-reload' }).catch(() => {})
await call('TesselTest', 'ReloadPage')
await new Promise(() => {})
