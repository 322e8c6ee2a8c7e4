// Runs on a private session bus.
// Timeout: 60
// With no clip chosen, the desktop's Play, sent by the real client
// playerctl, starts the play list's first clip (the library's first in the
// list's order, as sqlite3 reads it), and X shows it playing.
const video = () => document.querySelector('#player video')
const playingFile = () => decodeURIComponent(video()?.src ?? '').split('/').pop()
async function command(...argv) {
  const result = await call('TesselTest', 'Command', argv)
  if (result.status !== 0) throw new Error(`${argv.join(' ')}: status ${result.status}: ${result.stderr}`)
  return result.stdout.trim()
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 3, 20000)
const first = await command('bash', '-c',
  'sqlite3 -cmd ".timeout 5000" "$XDG_CONFIG_HOME/brindlework/tesselview/tessel.db" ' +
    '"SELECT file_path FROM videos WHERE can_play = 1 ORDER BY created_at, id LIMIT 1"')
assert(!video()?.src, `a clip before Play: ${playingFile()}`)
await waitFor(async () => (await command('playerctl', '--list-all')).includes('tesselview'), 10000)
// Play is offered once the page has told the desktop that it can start a
// clip; a client asking before that is refused, as by any player.
await waitFor(async () => (await command('gdbus', 'call', '--session', '--dest', 'org.mpris.MediaPlayer2.tesselview',
  '--object-path', '/org/mpris/MediaPlayer2', '--method', 'org.freedesktop.DBus.Properties.Get',
  'org.mpris.MediaPlayer2.Player', 'CanPlay')).includes('true'), 10000)
await command('playerctl', '--player=tesselview', 'play')
await waitFor(() => playingFile() === first.split('/').pop() && !video().paused && video().currentTime > 0.2, 30000).catch((error) => {
  throw new Error(`${error.message}: wanted ${first}; ${videoState(video())}`)
})
await seeing('first-clip-plays', clipShown, '.player-container')
return { first, status: await command('playerctl', '--player=tesselview', 'status') }
