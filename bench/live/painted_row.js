// Run by bench/live/painted_row.sh: the program has scanned a folder of
// 100,000 clips; with the playlist panel open and scrolled to its end, a
// clip is copied into the folder, five times. Each copy is timed from the
// end of `cp` (the file closed) to the frame after its row is in the panel.
const ROUNDS = 5
const folder = await call('AppService', 'CheckVideoPath')
const expected = Number(await call('TesselTest', 'Command', ['sh', '-c', 'cat "$TESSEL_BENCH_CLIPS"']).then((r) => r.stdout))
await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === expected, 600000)
const painted = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
const rowFor = (title) => [...document.querySelectorAll('.playlist-panel .playlist-item')].find((row) => row.textContent.trim() === title)
const list = () => document.querySelector('.playlist-panel .playlist-items')

await click('.control-playlist')
await waitFor(() => document.querySelector('.playlist-panel .playlist-item'), 60000)
const closeToRow = []
for (let round = 1; round <= ROUNDS; round += 1) {
  const title = `arrival-${round}`
  list().scrollTop = list().scrollHeight
  await painted()
  await sleep(1500) // nothing else in flight
  // The shell prints the epoch milliseconds right after cp has closed the file.
  const copy = await call('TesselTest', 'Command', ['sh', '-c', `cp "$TESSEL_BENCH_SOURCE" "${folder}/zz/${title}.mp4" && date +%s%3N`])
  assert(copy.status === 0, copy.stderr)
  const closed = Number(copy.stdout.trim())
  await new Promise((resolve, reject) => {
    const deadline = Date.now() + 30000
    const check = () => {
      list().scrollTop = list().scrollHeight
      if (rowFor(title)) return resolve()
      if (Date.now() > deadline) return reject(new Error(`${title} never reached the panel`))
      requestAnimationFrame(check)
    }
    check()
  })
  await painted()
  closeToRow.push(performance.timeOrigin + performance.now() - closed)
}
return { clips: expected, closeToRow }
