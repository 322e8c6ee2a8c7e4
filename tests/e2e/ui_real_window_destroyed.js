// Runs alone
// The X server destroys the window while a clip plays (a forced close, an
// xkill-like tool): the program ends with status 0. GTK used to abort on
// the window's GL surface ("egl_native_window == NULL"), status 134.
const video = () => document.querySelector('#player video')
await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 20000)
await realClick('.control-playlist')
await realClick('.playlist-item')
await waitFor(() => video()?.currentTime > 0.3, 15000)
await call('TesselTest', 'ExpectWindowClose')
await xWindow('destroy')
await sleep(5000)
throw new Error('the program still runs after its window was destroyed')
