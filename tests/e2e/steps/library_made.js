// A first run that only lets the program make its library from the clip
// folder, so that a prepare step can add rows to a library of its own kind.
await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length > 0, 20000)
return { made: true }
