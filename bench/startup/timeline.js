// Bench scenario (bench/startup/run.sh): the start-up marks the page took,
// as Unix milliseconds, once the clip list has loaded. The page marks its
// first script, the app mounted, the first frame after mounting and the
// first clip list loaded; the engine adds its first contentful paint.
await waitFor(() => performance.getEntriesByName('tessel-list-loaded').length > 0, 30000)
const at = (entry) => (entry ? performance.timeOrigin + entry.startTime : null)
const mark = (name) => at(performance.getEntriesByName(name)[0])
const paint = (name) => at(performance.getEntriesByType('paint').find((entry) => entry.name === name))
const clips = await call('AppService', 'GetVideoList')
return {
  navigationStart: performance.timeOrigin,
  firstContentfulPaint: paint('first-contentful-paint'),
  scriptStart: mark('tessel-script-start'),
  appMounted: mark('tessel-app-mounted'),
  mountedFramePainted: mark('tessel-first-frame'),
  listLoaded: mark('tessel-list-loaded'),
  clips: clips.length,
}
