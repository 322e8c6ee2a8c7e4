// Runs on a private session bus.
// Timeout: 150
// The desktop's media controls, driven by the real MPRIS client playerctl:
// it finds Tesselview, reads status, title and position, and its play-pause,
// next, previous and position commands move the window's playback as the
// control bar would: no step past the ends of the list, random order for
// next, nothing shown or started under the boss screen.
const video = () => document.querySelector('#player video')
const nextButton = () => document.querySelector('.control-next')
const prevButton = () => document.querySelector('.control-prev')

async function command(...argv) {
  const result = await call('TesselTest', 'Command', argv)
  if (result.status !== 0) throw new Error(`${argv.join(' ')}: status ${result.status}: ${result.stderr}`)
  return result.stdout.trim()
}
const playerctl = (...args) => command('playerctl', '--player=tesselview', ...args)
// For values that may not be there yet: "" while playerctl finds nothing.
const playerctlOrNothing = (...args) => playerctl(...args).catch(() => '')
const property = async (name) =>
  command('gdbus', 'call', '--session', '--dest', 'org.mpris.MediaPlayer2.tesselview',
    '--object-path', '/org/mpris/MediaPlayer2', '--method', 'org.freedesktop.DBus.Properties.Get',
    'org.mpris.MediaPlayer2.Player', name)
const titleShown = () => playerctlOrNothing('metadata', 'xesam:title')
const playing = () => video() && !video().paused && video().currentTime > 0.1
async function waitForTitle(title) {
  await waitFor(async () => (await titleShown()) === title, 5000).catch(async () => {
    throw new Error(`assertion failed: title ${await titleShown()}, wanted ${title}`)
  })
}
// Calls a method of the player interface straight, past playerctl's own
// checks of CanGoNext, CanPlay and the like.
const callPlayer = (method) =>
  command('gdbus', 'call', '--session', '--dest', 'org.mpris.MediaPlayer2.tesselview',
    '--object-path', '/org/mpris/MediaPlayer2', '--method', `org.mpris.MediaPlayer2.Player.${method}`)
// A command that must change nothing, through playerctl (which may refuse
// it as the properties say) and straight: give it time to act, then look.
async function unchangedAfter(command, method, title, what) {
  await playerctlOrNothing(command)
  await callPlayer(method)
  await sleep(700)
  assert((await titleShown()) === title, `${what}: still ${title}, not ${await titleShown()}`)
}

const list = await waitFor(async () => {
  const clips = await call('AppService', 'GetVideoList')
  return clips?.length === 3 && clips
}, 20000)
const titles = list.map((clip) => clip.title)

// Present before any clip: stopped, no track, no steps.
const players = (await command('playerctl', '--list-all')).split('\n')
assert(players.includes('tesselview'), `playerctl lists ${players}`)
await waitFor(async () => (await playerctl('status')) === 'Stopped', 5000)
assert((await property('CanGoNext')) === '(<false>,)', 'no next before a clip')

// The first clip, picked in the playlist panel.
await click('.control-playlist')
;(await waitFor('.playlist-item')).click()
await click('.control-playlist')
await waitFor(playing, 15000)
await waitFor(async () => (await playerctl('status')) === 'Playing', 5000)
await waitForTitle(titles[0])
// playerctl prints an object path in quotes.
const trackId = (await playerctl('metadata', 'mpris:trackid')).replace(/^'(.*)'$/, '$1')
assert(trackId === `/io/brindlework/tesselview/clip/${list[0].id}`, `track id ${trackId}`)
const url = await playerctl('metadata', 'xesam:url')
assert(url.startsWith('file:///') && url.endsWith(`/clips/${list[0].file_path}`), `url ${url}`)
const length = Number(await waitFor(() => playerctlOrNothing('metadata', 'mpris:length'), 5000))
assert(Math.abs(length - 20e6) < 0.5e6, `length ${length}`)
assert((await property('CanGoPrevious')) === '(<false>,)', 'previous disabled at the first clip')
assert(prevButton().disabled, 'the bar agrees')

// Every change is announced: a PropertiesChanged watcher sees the pause.
await command('sh', '-c',
  'timeout 5 dbus-monitor --session "type=signal,interface=org.freedesktop.DBus.Properties,member=PropertiesChanged" >"$TESSEL_E2E_SESSION_LOG.signals" 2>&1 &')
await sleep(500)
await playerctl('play-pause')
await waitFor(() => video().paused, 5000)
await waitFor(async () => (await playerctl('status')) === 'Paused', 5000)
await sleep(300)
const signals = await command('sh', '-c', 'cat "$TESSEL_E2E_SESSION_LOG.signals"')
assert(/string "PlaybackStatus"\s+variant\s+string "Paused"/.test(signals), `signals: ${signals}`)
await playerctl('play-pause')
await waitFor(playing, 5000)
await waitFor(async () => (await playerctl('status')) === 'Playing', 5000)

// At the first clip previous does nothing; next steps through to the last,
// where next does nothing; previous steps back.
await unchangedAfter('previous', 'Previous', titles[0], 'previous at the first clip')
await playerctl('next')
await waitForTitle(titles[1])
await playerctl('next')
await waitForTitle(titles[2])
await waitFor(() => nextButton().disabled)
assert((await property('CanGoNext')) === '(<false>,)', 'next disabled at the last clip')
await unchangedAfter('next', 'Next', titles[2], 'next at the last clip')
await playerctl('previous')
await waitForTitle(titles[1])
await waitFor(playing, 10000)
assert(video().src.endsWith(encodeURIComponent(list[1].file_path)), `the player plays ${video().src}`)

// Position: read, set within the clip, and moved by an offset. Seeking is
// offered once the page has told the clip's length, as a client sees it.
await waitFor(async () => (await property('CanSeek')) === '(<true>,)', 5000)
await playerctl('position', '8')
await waitFor(() => Math.abs(video().currentTime - 8) < 1, 5000)
const position = await waitFor(async () => {
  const seconds = Number(await playerctl('position'))
  return seconds >= 7.5 && seconds < 12 && seconds
}, 5000).catch(async () => {
  throw new Error(`assertion failed: position ${await playerctl('position')}`)
})
await playerctl('position', '3-')
await waitFor(() => video().currentTime < 7.5, 5000)

// Volume.
await playerctl('volume', '0.25')
await waitFor(() => Math.abs(video().volume - 0.25) < 0.01 && !video().muted, 5000)
await waitFor(async () => Math.abs(Number(await playerctl('volume')) - 0.25) < 0.01, 5000)

// Random order: next draws a clip other than the current one.
await click('.control-playlist')
await click('.mode-random')
await click('.control-playlist')
// At the last clip of the list the bar's next button is disabled in random
// order too, and so is next here; previous then steps back.
const drawn = []
for (let step = 0; step < 5; step++) {
  const before = await titleShown()
  if (before === titles[2]) {
    await unchangedAfter('next', 'Next', before, 'random next at the last clip')
    await playerctl('previous')
    await waitForTitle(titles[1])
    continue
  }
  await playerctl('next')
  await waitFor(async () => (await titleShown()) !== before, 5000)
  drawn.push(await titleShown())
}
assert(drawn.length > 0, 'random next moved')

// Under the boss screen nothing starts or changes the hidden clip.
await waitFor(playing, 10000)
await press('Escape')
await waitFor('.boss-mask')
await waitFor(async () => (await playerctl('status')) === 'Paused', 5000)
const hidden = await titleShown()
await unchangedAfter('play-pause', 'PlayPause', hidden, 'play-pause under the boss screen')
await unchangedAfter('play', 'Play', hidden, 'play under the boss screen')
await unchangedAfter('next', 'Next', hidden, 'next under the boss screen')
assert(video().paused, 'the clip stays paused under the boss screen')
assert((await playerctl('status')) === 'Paused', 'and reads Paused')
await press('Escape')
await waitFor(() => !document.querySelector('.boss-mask'))
await waitFor(playing, 5000)
await waitFor(async () => (await playerctl('status')) === 'Playing', 5000)

return { titles, trackId, url, length, position, drawn }
