// Runs alone
// Timeout: 120
// With the real pointer and keyboard: open the playlist, click Shuffle,
// play a row, press N, open the pictures view. The window must show the
// page, and the playing clip, as X draws it: once, the engine drew only a tooltip and left the
// rest of the window in its background colour for good.
const video = () => document.querySelector('#player video')

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 3, 20000)
await realClick('.control-playlist')
await waitFor('.playlist-item')
await realClick('.mode-random')
await waitFor('.mode-random.active')
await realClick('.playlist-item')
await waitFor(() => video()?.currentTime > 0.3, 15000)
const first = video().src

await realKey('n')
await waitFor(() => video().src !== first && video().currentTime > 0.3, 15000)

// The player's picture is the clip's colours; the whole window is not the
// plain background.
const player = await waitForLook('after-next', (l) => l.chroma > 0.2, '#player')
const whole = await look('after-next-window')
assert(whole.backgroundShare < 0.3, `window in background colour: ${whole.backgroundShare}`)

// It stays drawn while the clip plays on, also with the pictures view open.
await realClick('.view-toggle')
await waitFor('.view-toggle.pictures')
await sleep(2000)
const later = await look('pictures-view-playing', '#player')
assert(later.chroma > 0.2 && later.backgroundShare < 0.3, `later: ${JSON.stringify(later)}`)
const panel = await look('pictures-view-panel', '.playlist-panel')
assert(panel.backgroundShare < 0.5, `the panel is drawn: ${JSON.stringify(panel)}`)
await realClick('.view-toggle')
return { player: player.chroma, window: whole.backgroundShare, later: later.chroma }
