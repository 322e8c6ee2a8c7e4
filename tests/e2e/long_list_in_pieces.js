// A list of a few megabytes crosses the real bridge in pieces and arrives
// whole and unchanged, text beyond ASCII, quotes and brackets included,
// beside a short call. Underneath, the pieces joined are the answer's text
// byte for byte; a call dropped mid-way holds nothing more, and asking
// past it fails with a clear error.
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

return { characters: listText.length, pieces: parts.length }
