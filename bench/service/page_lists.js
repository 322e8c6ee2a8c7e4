// Bench scenario (bench/service/run.sh): the clip lists as the page feels
// them, from the call in the page to the array of Video records, taking
// turns with `sqlite3 -json` running the same SELECT on the same file.
// The run script puts SQLITE3, DB, RUNS and CASES ({ name, filters,
// minRating, sql }) in front of this text.
//
// Stages of each round, on the same list:
//   first     from the call to the first answer in the page (for a long
//             list, its first piece; the call is then dropped)
//   query     the back end runs the query and reads the rows into records
//   text      the back end writes the JSON text
//   written   both as the program runs them: the text written in pieces
//             while the rows are read
//   crossing  the runtime's bare call (no records made) less the two above:
//   + parse   the request, the reply's way into the page and its parsing
//             there; a long list comes in pieces, each parsed while the
//             next is on its way, so the two overlap and are timed as one;
//             pieces sent while the list is still being read overlap the
//             query and the text as well, and this stage then shrinks
//   records   the conversion into Video records, as the client makes them
// Let start-up (its own list and the settings dialog) settle first.
await sleep(3000)
const client = window.__tesselClient
const bareCall = (method, args) => window.__tessel.call('AppService', method, ...args)
const handler = window.webkit.messageHandlers.tessel
let firstCalls = 0
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]

const results = []
for (const c of CASES) {
  const list = c.filters === null
  const method = list ? 'GetVideoList' : 'GetFilteredVideos'
  const args = list ? [] : [c.filters, c.minRating]
  const run = () => (list ? client.GetVideoList() : client.GetFilteredVideos(c.filters, c.minRating))
  const s = { total: [], first: [], query: [], text: [], written: [], crossing: [], records: [], sqlite3: [] }
  let rows = 0
  let bytes = 0
  let sqliteBytes = 0
  const ours = async () => {
    let t = performance.now()
    const records = await run()
    s.total.push(performance.now() - t)
    rows = records.length

    const id = `first-answer-${++firstCalls}`
    t = performance.now()
    const first = await handler.postMessage({ id, service: 'AppService', method, args })
    s.first.push(performance.now() - t)
    if (first !== null && typeof first === 'object' && first.more) await handler.postMessage({ cancel: id })

    const stages = await call('TesselTest', 'ListStages', list ? [] : c.filters, list ? 0 : c.minRating)
    t = performance.now()
    const parsed = await bareCall(method, args)
    const reply = performance.now() - t
    t = performance.now()
    const converted = parsed.map((element) => client.Video.fromParsed(element))
    s.records.push(performance.now() - t)
    assert(converted.length === rows, `${converted.length} records against ${rows}`)
    s.query.push(stages.query)
    s.text.push(stages.text)
    if (stages.written !== undefined) s.written.push(stages.written)
    s.crossing.push(reply - stages.query - stages.text)
    bytes = stages.bytes
  }
  const reference = async () => {
    const timed = await call('TesselTest', 'TimeCommand', [SQLITE3, '-json', DB, c.sql])
    s.sqlite3.push(timed.ms)
    sqliteBytes = timed.bytes
  }
  for (let r = 0; r < RUNS; r++) {
    if (r % 2 === 0) {
      await ours()
      await reference()
    } else {
      await reference()
      await ours()
    }
  }
  const medians = Object.fromEntries(Object.entries(s).map(([k, v]) => [k, median(v)]))
  results.push({ name: c.name, rows, bytes, sqliteBytes, medians, samples: s })
}
return results
