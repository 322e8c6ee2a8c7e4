// Summarises bench/startup/run.sh's measurements: medians with their spread
// and ratios of medians against the reference players.
//   node report.mjs STARTUP.jsonl MEMORY.jsonl
import { readFileSync } from 'node:fs'

const lines = (path) =>
  readFileSync(path, 'utf8')
    .split('\n')
    .filter((line) => line.trim())
    .map((line) => JSON.parse(line))
const startup = lines(process.argv[2])
const memory = lines(process.argv[3])

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  const mid = Math.floor(s.length / 2)
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2
}
const spread = (xs) => `${Math.min(...xs).toFixed(2)}-${Math.max(...xs).toFixed(2)}`
const present = (xs) => xs.filter((x) => typeof x === 'number' && Number.isFinite(x))

const runs = (who) => startup.filter((entry) => entry.who === who)
const fromRuns = (who, key) => present(runs(who).map((entry) => entry.run[key]))
// Page marks are Unix milliseconds; the watcher gives the exec moment.
const fromPage = (key) =>
  present(runs('marks').map((entry) => (entry.page[key] == null ? null : (entry.page[key] - entry.run.exec_unix_ms) / 1000)))

const rows = [
  ['window mapped', fromRuns('ours', 'mapped')],
  ['web process up', fromRuns('ours', 'WebKitWebProces')],
  ["page's first script", fromPage('scriptStart')],
  ['app mounted', fromPage('appMounted')],
  ['first contentful paint', fromPage('firstContentfulPaint')],
  ['first frame after mounting', fromPage('mountedFramePainted')],
  ['control bar on screen', fromRuns('ours', 'shown')],
  ['clip list loaded', fromPage('listLoaded')],
  ['bare WebKit window mapped', fromRuns('bare', 'mapped')],
  ['bare WebKit web process up', fromRuns('bare', 'WebKitWebProces')],
  ['bare WebKit window painted', fromRuns('bare', 'shown')],
  ['Celluloid window mapped', fromRuns('celluloid', 'mapped')],
  ['Celluloid first video frame', fromRuns('celluloid', 'shown')],
  ['mpv window mapped', fromRuns('mpv', 'mapped')],
  ['mpv first video frame', fromRuns('mpv', 'shown')],
]
const clips = runs('marks').map((entry) => entry.page.clips)
console.log(`\nStart-up, seconds from exec (median, min-max, n); clip list of ${[...new Set(clips)].join('/')} clips`)
for (const [label, xs] of rows) {
  if (!xs.length) {
    console.log(`  ${label.padEnd(30)} not seen`)
    continue
  }
  console.log(`  ${label.padEnd(30)} ${median(xs).toFixed(3).padStart(7)}   ${spread(xs).padStart(11)}   n=${xs.length}`)
}

const medianOf = (label) => {
  const row = rows.find(([name]) => name === label)
  return row && row[1].length ? median(row[1]) : NaN
}
const ratio = (ours, reference) => {
  const value = medianOf(ours) / medianOf(reference)
  console.log(`  ${ours} / ${reference}: ${Number.isFinite(value) ? value.toFixed(2) : 'n/a'}`)
}
console.log('\nRatios of medians')
ratio('first contentful paint', 'Celluloid first video frame')
ratio('control bar on screen', 'Celluloid first video frame')
ratio('control bar on screen', 'mpv first video frame')
ratio('clip list loaded', 'Celluloid first video frame')
ratio('bare WebKit window painted', 'Celluloid first video frame')
ratio('control bar on screen', 'bare WebKit window painted')

// Memory: total PSS of each process tree, and per process name.
const mib = (kib) => kib / 1024
const groups = [...new Set(memory.map((entry) => entry.who))]
const totals = {}
console.log('\nPSS of the whole process tree, MiB (median, min-max, n), with the median per process')
for (const who of groups) {
  const measured = memory.filter((entry) => entry.who === who && entry.run.pss_total_kib)
  const xs = measured.map((entry) => mib(entry.run.pss_total_kib))
  if (!xs.length) {
    console.log(`  ${who.padEnd(20)} not measured`)
    continue
  }
  totals[who] = median(xs)
  const perName = {}
  for (const entry of measured)
    for (const [process, kib] of Object.entries(entry.run.pss_kib)) {
      const name = process.replace(/ \d+$/, '')
      ;(perName[name] ??= []).push(mib(kib) / measured.length)
    }
  const parts = Object.entries(perName)
    .map(([name, values]) => [name, values.reduce((a, b) => a + b, 0)])
    .filter(([, value]) => value >= 0.5)
    .sort((a, b) => b[1] - a[1])
    .map(([name, value]) => `${name} ${value.toFixed(0)}`)
  console.log(`  ${who.padEnd(20)} ${median(xs).toFixed(0).padStart(5)}   ${spread(xs).padStart(13)}   n=${xs.length}   (mean per process: ${parts.join(', ')})`)
}
console.log('\nRatios of medians')
for (const ours of ['ours idle', 'ours playing', 'bare WebKit idle', 'bare WebKit playing'])
  for (const reference of ['celluloid playing', 'mpv playing'])
    if (totals[ours] && totals[reference]) console.log(`  ${ours} / ${reference}: ${(totals[ours] / totals[reference]).toFixed(2)}`)
for (const state of ['idle', 'playing'])
  if (totals[`ours ${state}`] && totals[`bare WebKit ${state}`])
    console.log(`  ours ${state} / bare WebKit ${state}: ${(totals[`ours ${state}`] / totals[`bare WebKit ${state}`]).toFixed(2)}`)
