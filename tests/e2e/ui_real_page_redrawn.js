// Runs alone
// Draws without hardware acceleration
// Without the panel's rehearsal
// Timeout: 90
// Should a state of the web engine leave the window undrawn, the program
// notices and reloads the page. Drawn without hardware acceleration, this
// engine leaves the window in its background colour once a clip plays:
// X shows that first, then the page again after the reload. The panel drawn
// unseen after start would give this engine a layer before the clip plays,
// and with it the engine no longer leaves the window undrawn.
const video = () => document.querySelector('#player video')
if (!reloaded) {
  await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 20000)
  await call('TesselTest', 'ExpectReload') // the window goes undrawn soon after the clip starts
  // The bar's tooltip, shown while the pointer rests on the button, is the
  // first thing this engine draws in a layer of its own.
  await realHover('.control-playlist')
  await waitFor('.el-popper[aria-hidden="false"]', 5000)
  await realClick('.control-playlist')
  await realClick('.playlist-item')
  await waitForLook('undrawn', (l) => l.backgroundShare > 0.95)
  await sleep(30000) // the reload ends this run
  throw new Error('the page was not reloaded')
}
const drawn = await waitForLook('drawn-again', (l) => l.backgroundShare < 0.3, undefined, 15000)
return { reloaded, backgroundShare: drawn.backgroundShare }
