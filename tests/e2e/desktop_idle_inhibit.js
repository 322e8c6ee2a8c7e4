// Runs on a private session bus.
// Timeout: 150
// The screen is kept awake while a clip plays, and only then. GTK 4.8 on
// X11 does this through the GNOME session manager: watched with
// dbus-monitor, gtk_application_inhibit calls org.gnome.SessionManager
// Inhibit(app id, window XID, reason, 8 = idle) and gtk_application_uninhibit
// calls Uninhibit(cookie); GTK looks for that name once, at start. A stand-in
// (python3-dbusmock) logs the calls. Held from the moment a clip plays until
// it pauses, ends with no next clip, or the boss screen shows; kept across
// the end of a clip that the next one follows; released when the window
// closes (the after step checks that in the log).
const video = () => document.querySelector('#player video')
const playing = () => video() && !video().paused && video().currentTime > 0.1

async function sessionCalls() {
  const result = await call('TesselTest', 'Command', ['sh', '-c', 'cat "$TESSEL_E2E_SESSION_LOG"'])
  return result.stdout.split('\n').filter((line) => / (Inhibit|Uninhibit) /.test(line))
}
const names = async () => (await sessionCalls()).map((line) => line.split(' ')[1])
async function waitForCalls(expected, what) {
  await waitFor(async () => (await names()).join(' ') === expected.join(' '), 5000).catch(async () => {
    throw new Error(`assertion failed: ${what}: ${(await names()).join(' ')}`)
  })
}

const list = await waitFor(async () => {
  const clips = await call('AppService', 'GetVideoList')
  return clips?.length === 2 && clips
}, 20000)
await sleep(500)
assert((await names()).length === 0, 'nothing held before a clip plays')

// A clip plays: held, with a reason in the interface's language.
await click('.control-playlist')
;(await waitFor('.playlist-item')).click()
await click('.control-playlist')
await waitFor(playing, 15000)
await waitForCalls(['Inhibit'], 'held while playing')
const [inhibit] = await sessionCalls()
assert(inhibit.includes('Playing a video') && / 8$/.test(inhibit), `inhibit call: ${inhibit}`)

// Paused: released, and not held again while paused.
video().pause()
await waitForCalls(['Inhibit', 'Uninhibit'], 'released on pause')
await sleep(1000)
assert((await names()).length === 2, 'never held while paused')
await video().play()
await waitForCalls(['Inhibit', 'Uninhibit', 'Inhibit'], 'held again on play')

// The first clip ends and the second follows: held throughout. The second
// ends with no clip after it: released.
await waitFor(() => video().src.endsWith(encodeURIComponent(list[1].file_path)) && playing(), 10000)
assert((await names()).length === 3, `kept across the change of clip: ${await names()}`)
await waitFor(() => video().ended, 10000)
await waitForCalls(['Inhibit', 'Uninhibit', 'Inhibit', 'Uninhibit'], 'released at the end of the list')

// The boss screen releases it; leaving it, playback and the inhibit resume.
await video().play()
await waitFor(playing, 5000)
await waitForCalls(['Inhibit', 'Uninhibit', 'Inhibit', 'Uninhibit', 'Inhibit'], 'held on replay')
await press('Escape')
await waitFor('.boss-mask')
await waitForCalls(['Inhibit', 'Uninhibit', 'Inhibit', 'Uninhibit', 'Inhibit', 'Uninhibit'], 'released under the boss screen')
await press('Escape')
await waitFor(playing, 5000)
await waitForCalls(['Inhibit', 'Uninhibit', 'Inhibit', 'Uninhibit', 'Inhibit', 'Uninhibit', 'Inhibit'], 'held after the boss screen')

// Closing the window while it plays (through the media controls' Quit, as
// the window's own close does) ends the scenario; the after step reads the log.
await call('TesselTest', 'ExpectWindowClose')
call('TesselTest', 'Command', ['gdbus', 'call', '--session', '--dest', 'org.mpris.MediaPlayer2.tesselview',
  '--object-path', '/org/mpris/MediaPlayer2', '--method', 'org.mpris.MediaPlayer2.Quit'])
await sleep(30000)
throw new Error('the window did not close on Quit')
