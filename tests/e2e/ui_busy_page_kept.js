// A page that is busy, not hung, is never replaced: a script that holds the
// page's main thread for twelve seconds (more than twice the time the
// window's guard waits for an answer) runs to its end in the same page and
// the same web process. A replacement would end this scenario with an error.
const webProcesses = async () => {
  const found = await call('TesselTest', 'Command', ['sh', '-c',
    'd() { for c in $(pgrep -P "$1"); do echo "$c"; d "$c"; done; }; ' +
    'for p in $(d $PPID); do [ "$(cat /proc/$p/comm 2>/dev/null)" = WebKitWebProces ] && echo "$p"; done'])
  return found.stdout.trim().split('\n').filter(Boolean).sort()
}
const before = await webProcesses()
assert(before.length >= 1, 'no web process found')
const end = Date.now() + 12000
let rounds = 0
while (Date.now() < end) rounds++
await sleep(3000) // the guard's next looks
const after = await webProcesses()
assert(JSON.stringify(after) === JSON.stringify(before), `web processes changed: ${before} -> ${after}`)
return { rounds, processes: after }
