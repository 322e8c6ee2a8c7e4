// Bench scenario (bench/startup/run.sh): waits until the scan at start has
// put every clip of the folder in the library.
const expected = 1001
await waitFor(async () => (await call('AppService', 'GetVideoList')).length >= expected, 120000)
return true
