// Runs alone
// Draws without hardware acceleration
// Timeout: 90
// Should a state of the web engine leave the window undrawn, the program
// notices and reloads the page. Drawn without hardware acceleration, this
// engine leaves the window in its background colour once a clip plays:
// X shows that first, then the page again after the reload.
const video = () => document.querySelector('#player video')
if (!reloaded) {
  // The panel drawn unseen after start gives this engine a layer before the
  // clip plays, and with it the engine no longer leaves the window undrawn.
  window.__tesselPanelRehearsal.stop()
  await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 20000)
  await call('TesselTest', 'ExpectReload') // the window goes undrawn soon after the clip starts
  await realClick('.control-playlist')
  await realClick('.playlist-item')
  await waitForLook('undrawn', (l) => l.backgroundShare > 0.95)
  await sleep(30000) // the reload ends this run
  throw new Error('the page was not reloaded')
}
const drawn = await waitForLook('drawn-again', (l) => l.backgroundShare < 0.3, undefined, 15000)
return { reloaded, backgroundShare: drawn.backgroundShare }
