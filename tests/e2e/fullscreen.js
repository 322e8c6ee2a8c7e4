// ToggleFullscreen enters and leaves fullscreen; the window fills the
// screen and then returns to its former size.
const before = await call('TesselTest', 'WindowSize')
assert((await call('TesselTest', 'IsFullscreen')) === false, 'starts in a normal window')
assert((await call('AppService', 'ToggleFullscreen')) === true, 'first toggle enters')
await waitFor(() => call('TesselTest', 'IsFullscreen'), 5000)
const full = await waitFor(async () => {
  const size = await call('TesselTest', 'WindowSize')
  return size[0] === screen.width && size[1] === screen.height && size
}, 15000)
assert((await call('AppService', 'ToggleFullscreen')) === false, 'second toggle leaves')
await waitFor(async () => !(await call('TesselTest', 'IsFullscreen')), 5000)
const after = await waitFor(async () => {
  const size = await call('TesselTest', 'WindowSize')
  return size[0] === before[0] && size[1] === before[1] && size
}, 15000)
return { before, full, after }
