// Bench scenario (bench/startup/run.sh): plays the 720p clip from the
// playlist panel, closes the panel, and keeps playing until the benchmark
// has measured the memory and ends the program.
await waitFor(() => performance.getEntriesByName('tessel-list-loaded').length > 0, 30000)
await sleep(300)
const settings = document.querySelector('.settings-dialog')
if (settings && settings.getClientRects().length > 0) await click('.settings-cancel')
await click('.control-playlist')
// Only the rows in view are drawn: look at the top of the list, then at its end.
const findRow = () =>
  [...document.querySelectorAll('.playlist-panel .playlist-item')].find((element) => element.textContent.trim() === 'clip-720p')
const list = await waitFor('.playlist-panel .playlist-items')
await waitFor(() => document.querySelectorAll('.playlist-panel .playlist-item').length > 0, 30000)
await sleep(300)
if (!findRow()) list.scrollTop = list.scrollHeight
const row = await waitFor(findRow, 30000)
row.click()
await click('.playlist-panel .close-button')
await waitFor(() => document.querySelector('video')?.currentTime > 0.5, 30000)
await sleep(60000)
return true
