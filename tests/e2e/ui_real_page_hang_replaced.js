// Runs alone
// Timeout: 180
// A page whose web process stops answering (SIGSTOP: it waits at no CPU, as
// a hung engine does) is replaced: a new web process loads the page, which
// comes back on the clip it played, near its position, with the playlist
// panel open, and X shows it drawn again. The scenario runs twice: before
// the stop, and in the new page.
const video = () => document.querySelector('#player video')
const playing = () => video() && !video().paused && video().currentTime > 0.3
const fileOf = () => decodeURIComponent(video()?.src ?? '').split('/').pop()
// The driver's web processes with their state letters: "PID STATE" lines.
const webProcesses = async () => {
  const found = await call('TesselTest', 'Command', ['sh', '-c',
    'd() { for c in $(pgrep -P "$1"); do echo "$c"; d "$c"; done; }; ' +
    'for p in $(d $PPID); do [ "$(cat /proc/$p/comm 2>/dev/null)" = WebKitWebProces ] && ' +
    'echo "$p $(cut -d" " -f3 /proc/$p/stat)"; done'])
  return found.stdout.trim().split('\n').filter(Boolean).map((line) => line.split(' '))
}
const stamp = async (what) => call('TesselTest', 'Command', ['sh', '-c', `date +%s.%N ${what}`])

if (!reloaded) {
  await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 20000)
  await realKey('l')
  await waitFor('.playlist-item')
  await realClick('.playlist-item')
  await waitFor(playing, 30000).catch(() => { throw new Error(`the clip did not play: ${videoState(video())}`) })
  video().currentTime = 20
  await waitFor(() => !video().seeking && video().currentTime > 20, 15000)
  await sleep(1500) // a few of the shell's questions answered since the seek
  const processes = await webProcesses()
  assert(processes.length >= 1, 'no web process found')
  const old = processes.map(([pid]) => pid)
  // Kept for the new page in the configuration home, which the run removes.
  await call('TesselTest', 'Command', ['sh', '-c',
    `{ echo ${old.join(' ')}; date +%s.%N; } > "$XDG_CONFIG_HOME/stopped-web-process"`])
  await call('TesselTest', 'ExpectReload')
  // The page stops here for good: the rest runs in the new page.
  call('TesselTest', 'Command', ['sh', '-c', `kill -STOP ${old.join(' ')}`])
  await new Promise(() => {})
}

const note = await call('TesselTest', 'Command', ['sh', '-c', 'cat "$XDG_CONFIG_HOME/stopped-web-process"'])
const [oldLine, stoppedAt] = note.stdout.trim().split('\n')
const old = oldLine.split(' ')
const back = Number((await stamp('')).stdout) - Number(stoppedAt)
// The guard waits five seconds for an answer; the new page then has to load
// on a machine that may be busy.
assert(back > 4 && back < 25, `the page came back ${back} s after the stop`)
const now = await webProcesses()
assert(now.length >= 1, 'no web process after the replacement')
assert(now.every(([pid, state]) => !old.includes(pid) && state !== 'T'), `the stopped web process is still there: ${JSON.stringify(now)} (old ${old})`)

await waitFor(() => fileOf() === 'a.mp4', 30000).catch(() => { throw new Error(`not back on the clip: ${videoState(video())}`) })
await waitFor('.playlist-panel', 10000).catch(() => { throw new Error('the playlist panel did not come back') })
await waitFor(() => video().currentTime >= 19 && !video().seeking, 20000).catch(() => {
  throw new Error(`not back at the clip's position: ${videoState(video())}`)
})
const player = () => {
  const r = document.querySelector('#player').getBoundingClientRect()
  const panel = document.querySelector('.playlist-panel').getBoundingClientRect()
  return [r.left, r.top + 40, Math.max(40, panel.left - r.left - 20), r.height - 120].map(Math.round)
}
await seeing('drawn-again', clipShown, player())
return { back, position: video().currentTime, processes: now }
