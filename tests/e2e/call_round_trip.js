// Calls through the real bridge: results, error texts, argument errors,
// overlap, cancellation, and calls never running on the main thread.
const echoed = await call('TesselTest', 'Echo', { list: [1, 2.5, 'ünï', null], flag: true })
assert(JSON.stringify(echoed) === JSON.stringify({ flag: true, list: [1, 2.5, 'ünï', null] }),
  `echo ${JSON.stringify(echoed)}`)

async function failure(promise) {
  try {
    await promise
  } catch (e) {
    return e.message
  }
  throw new Error('call should have failed')
}
const failures = {
  own: await failure(call('TesselTest', 'Fail', '分类名称已存在')),
  service: await failure(call('AppService', 'SetServerPort', 0)),
  count: await failure(call('AppService', 'SetServerPort', 1, 2)),
  type: await failure(call('AppService', 'SetServerPort', '8080')),
  unknown: await failure(call('AppService', 'NoSuchOperation')),
  nul: await failure(call('TesselTest', 'Fail', 'a\u0000b')),
  language: await failure(call('AppService', 'SetLanguage', 'en\u0000')),
}
assert(failures.own === '分类名称已存在', failures.own)
assert(failures.service === 'invalid port: must be between 1 and 65535', failures.service)
assert(failures.count === 'AppService.SetServerPort: expected 1 argument, got 2', failures.count)
assert(failures.type === 'AppService.SetServerPort: argument 1: expected integer, got string', failures.type)
assert(failures.unknown === 'unknown method: AppService.NoSuchOperation', failures.unknown)
// A NUL in a failure's text shows as U+2400 and the text goes on after it.
assert(failures.nul === 'a\u2400b', JSON.stringify(failures.nul))
assert(failures.language === 'unsupported language: en\u2400', JSON.stringify(failures.language))

assert(await call('TesselTest', 'MainThreadFree'), 'a call ran on the main thread')
assert((await call('AppService', 'CheckLanguage')) === 'zh-CN', 'default language')

// Three calls of one second each: one after the other they would need at
// least three seconds.
const started = performance.now()
await Promise.all([1, 2, 3].map(() => call('TesselTest', 'Sleep', 1000)))
const elapsed = performance.now() - started
assert(elapsed < 2900, `overlapping calls took ${elapsed} ms`)

// A cancelled call rejects at once and its late answer is dropped.
const slow = call('TesselTest', 'Sleep', 400)
slow.cancel()
const cancelled = await slow.then(() => 'resolved', (e) => e.name)
assert(cancelled === 'CancelledError', cancelled)
await sleep(600)
assert((await call('TesselTest', 'Echo', 7)) === 7, 'bridge works after a cancellation')

return { echoed, failures }
