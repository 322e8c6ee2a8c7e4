// Runs alone
// Timeout: 90
// The clip folder is watched while the window is open: with the playlist
// panel open (a real click), a clip copied into the folder
// appears in the panel as a row X shows, where the list stood; a clip
// renamed in the folder keeps its row and its rating, and picked with the
// real pointer it shows its four stars gold in the control bar.
const folder = await call('AppService', 'CheckVideoPath')
const run = async (...argv) => {
  const result = await call('TesselTest', 'Command', argv)
  assert(result.status === 0, `${argv.join(' ')}: ${result.stderr}`)
}
const rowFor = (title) => [...document.querySelectorAll('.playlist-item')].find((row) => row.textContent.trim() === title)
const rowTitles = () => [...document.querySelectorAll('.playlist-item')].map((row) => row.textContent.trim())
const boxOf = (element) => {
  const r = element.getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 3, 30000)
const bravo = (await call('AppService', 'GetVideoList')).find((clip) => clip.title === 'bravo')
await call('AppService', 'UpdateVideoQuality', bravo.id, 4)

await realClick('.control-playlist')
await waitFor(() => rowTitles().length === 3)
const seen = {}

// A clip copied in: a row of its own in the open panel, with the rows before
// it where they were. The aim is two seconds from the copy's end on a quiet
// machine (bench/live measures it); the suite runs scenarios side by side.
const slot = boxOf(rowFor('charlie'))
slot[1] += slot[3]
const before = await look('before-copy', slot)
const copied = Date.now()
await run('cp', `${folder}/../arrival.mp4`, `${folder}/delta.mp4`)
await waitFor(() => rowFor('delta'), 10000)
seen.copyToRowMs = Date.now() - copied
assert(seen.copyToRowMs < 4000, `the copied clip took ${seen.copyToRowMs} ms to appear`)
assert(JSON.stringify(rowTitles()) === JSON.stringify(['alpha', 'bravo', 'charlie', 'delta']), `rows ${rowTitles()}`)
assert(JSON.stringify(boxOf(rowFor('delta'))) === JSON.stringify(slot), `the new row at ${boxOf(rowFor('delta'))}, not ${slot}`)
// X shows the new row's title where the panel was empty.
const after = await seeing('after-copy', (l) => l.mean[0] > before.mean[0] + 3, slot)
seen.newRowPixels = await differing(before, after, slot)
assert(seen.newRowPixels > 50, `only ${seen.newRowPixels} pixels changed where the new row is`)

// A clip renamed: the same row under its new name, still rated.
await run('mv', `${folder}/bravo.mp4`, `${folder}/bravo-renamed.mp4`)
await waitFor(() => rowFor('bravo-renamed'), 10000)
assert(!rowFor('bravo'), 'the old name is still listed')
const renamed = (await call('AppService', 'GetVideoList')).find((clip) => clip.title === 'bravo-renamed')
assert(renamed.id === bravo.id && renamed.quality_score === 4, `renamed ${JSON.stringify(renamed)}`)
await realClick(centreOf(rowFor('bravo-renamed')))
await waitFor(() => decodeURIComponent(document.querySelector('#player video')?.src ?? '').endsWith('bravo-renamed.mp4'), 20000)
await realClick('.close-button')
await waitFor(() => !document.querySelector('.playlist-panel'))
// The pointer on the bar, away from the stars: no hover preview of them.
const [barX, barY, , barH] = boxOf(document.querySelector('.control-panel'))
await realHover([barX + 20, barY + Math.round(barH / 2)])
seen.fourStars = (await seeing('renamed-four-stars', gold, starsBox(1, 4))).mean
seen.fifthStar = (await look('renamed-fifth-star', starsBox(5, 5))).mean
assert(!gold({ mean: seen.fifthStar }), `the fifth star is gold: ${seen.fifthStar}`)
return seen
