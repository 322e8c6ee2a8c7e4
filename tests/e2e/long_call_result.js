// A long result (half a megabyte, beyond ASCII, with quotes and
// backslashes) crosses the real bridge whole and unchanged, beside a short
// one.
// Keys in byte order: the echo sends them back sorted.
const big = { list: Array.from({ length: 5000 }, (_, i) => i), text: 'ünï 中文 🎬 "quoted" \\ '.repeat(20000) }
const [echoed, short] = await Promise.all([call('TesselTest', 'Echo', big), call('TesselTest', 'Echo', 'short')])
assert(JSON.stringify(echoed) === JSON.stringify(big), 'the long result changed on its way')
assert(short === 'short', `short result ${short}`)

return { bytes: JSON.stringify(big).length }
