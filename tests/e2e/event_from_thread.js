// An event emitted on a background thread reaches every subscriber on the
// page, with its datum; a throwing subscriber does not stop the others.
const received = []
const offThrowing = on('server-port-conflict', () => {
  throw new Error('subscriber failure')
})
const off = on('server-port-conflict', (event) => received.push(event))
await call('TesselTest', 'EmitFromThread', 'server-port-conflict', 19790)
await call('TesselTest', 'EmitFromThread', 'nobody-listens', { a: 1 })
await call('TesselTest', 'EmitFromThread', 'server-port-conflict', { text: 'ä\u2028b' })
await waitFor(() => received.length === 2)
off()
offThrowing()
await call('TesselTest', 'EmitFromThread', 'server-port-conflict', 1)
await sleep(300)
assert(received.length === 2, `events after unsubscribe: ${received.length}`)
assert(received[0].name === 'server-port-conflict' && received[0].data === 19790, JSON.stringify(received[0]))
assert(received[1].data.text === 'ä\u2028b', JSON.stringify(received[1]))
return received
