// Runs alone
// Timeout: 200
// A page whose web process stops answering (SIGSTOP: it waits at no CPU, as
// a hung engine does) is replaced: a new web process loads the page, which
// comes back on the clip it played, near its position, with the playlist
// panel open, and X shows it drawn again. A page that hangs again soon after
// it was brought back is replaced afresh, without the clip, so that a clip
// that hangs the engine cannot hang every page after it. The scenario runs
// three times: before the first stop, and in each new page.
const video = () => document.querySelector('#player video')
const playing = () => video() && !video().paused && video().currentTime > 0.3
const fileOf = () => decodeURIComponent(video()?.src ?? '').split('/').pop()
const shell = async (script) => (await call('TesselTest', 'Command', ['sh', '-c', script])).stdout.trim()
// The driver's web processes with their state letters: [PID, STATE] pairs.
const webProcesses = async () =>
  (await shell('d() { for c in $(pgrep -P "$1"); do echo "$c"; d "$c"; done; }; ' +
    'for p in $(d $PPID); do [ "$(cat /proc/$p/comm 2>/dev/null)" = WebKitWebProces ] && ' +
    'echo "$p $(cut -d" " -f3 /proc/$p/stat)"; done'))
    .split('\n').filter(Boolean).map((line) => line.split(' '))
// Each stop is noted in the configuration home (which the run removes) for
// the page that comes after: "PIDS SECONDS" lines.
const stops = async () =>
  (await shell('cat "$XDG_CONFIG_HOME/stopped-web-processes" 2>/dev/null')).split('\n').filter(Boolean)
    .map((line) => { const words = line.split(' '); return { pids: words.slice(0, -1), at: Number(words.at(-1)) } })

async function stopWebProcess() {
  const pids = (await webProcesses()).map(([pid]) => pid)
  assert(pids.length >= 1, 'no web process found')
  await shell(`echo ${pids.join(' ')} $(date +%s.%N) >> "$XDG_CONFIG_HOME/stopped-web-processes"`)
  await call('TesselTest', 'ExpectReload')
  // The page stops here for good: the rest runs in the new page.
  call('TesselTest', 'Command', ['sh', '-c', `kill -STOP ${pids.join(' ')}`])
  await new Promise(() => {})
}

async function replacedAfter(stop) {
  const back = Number(await shell('date +%s.%N')) - stop.at
  // The guard waits five seconds for an answer; the new page then has to
  // load on a machine that may be busy.
  assert(back > 4 && back < 25, `the page came back ${back} s after the stop`)
  const now = await webProcesses()
  assert(now.length >= 1, 'no web process after the replacement')
  assert(now.every(([pid, state]) => !stop.pids.includes(pid) && state !== 'T'),
    `the stopped web process is still there: ${JSON.stringify(now)} (stopped ${stop.pids})`)
  return back
}

const player = () => {
  const r = document.querySelector('#player').getBoundingClientRect()
  const panel = document.querySelector('.playlist-panel')?.getBoundingClientRect()
  const width = panel ? panel.left - r.left - 20 : r.width
  return [r.left, r.top + 40, Math.max(40, width), r.height - 120].map(Math.round)
}

const done = await stops()
if (done.length === 0) {
  await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 20000)
  await realKey('l')
  await waitFor('.playlist-item')
  await realClick('.playlist-item')
  await waitFor(playing, 30000).catch(() => { throw new Error(`the clip did not play: ${videoState(video())}`) })
  video().currentTime = 20
  await waitFor(() => !video().seeking && video().currentTime > 20, 15000)
  await sleep(1500) // a few of the shell's questions answered since the seek
  await stopWebProcess()
}

// Each new page checks the replacement that brought it.
const back = await replacedAfter(done.at(-1))
if (done.length === 1) {
  await waitFor(() => fileOf() === 'a.mp4', 30000).catch(() => { throw new Error(`not back on the clip: ${videoState(video())}`) })
  await waitFor('.playlist-panel', 10000).catch(() => { throw new Error('the playlist panel did not come back') })
  await waitFor(() => video().currentTime >= 19 && !video().seeking, 20000).catch(() => {
    throw new Error(`not back at the clip's position: ${videoState(video())}`)
  })
  await seeing('drawn-again', clipShown, player())
  await sleep(1500)
  await stopWebProcess()
}

// Hung again within a minute: a fresh page, drawn, with no clip.
await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 20000)
await sleep(3000) // time in which a given-back clip would have been chosen
assert(fileOf() !== 'a.mp4' && !document.querySelector('.playlist-panel'), `given back again: ${videoState(video())}`)
await seeing('fresh-page', (l) => l.backgroundShare < 0.9)
return { secondBack: back }
