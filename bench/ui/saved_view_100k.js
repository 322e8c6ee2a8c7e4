// Bench scenario (bench/ui/run.sh): choosing a saved view over a library of
// 100,000 clips. Two views of two tag terms each (Beach and Calm, City and
// Calm: about 16,700 rows each) and a length range are chosen in turn with
// a click on their names, each timed from just before the click to the
// frame after the view's rows are in the page (two animation frames after
// the first row is the view's). The reference, measured in the same run
// and interleaved, is GetFilteredVideos with the same terms as the page
// feels it: from the call in the page to its whole answer received.
const ROUNDS = 7
const spacerBelow = () => parseFloat(document.querySelector('.playlist-panel .playlist-rows')?.style.paddingBottom || '0')
const firstTitle = () => document.querySelector('.playlist-panel .playlist-item')?.textContent.trim()
const painted = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}

async function until(condition, timeout = 60000) {
  const deadline = performance.now() + timeout
  while (!condition()) {
    if (performance.now() > deadline) throw new Error(`timed out waiting for ${condition}`)
    await new Promise((resolve) => setTimeout(resolve, 0))
  }
}

await sleep(1500)
if (visible('.settings-dialog')) {
  await click('.settings-cancel')
  await until(() => !visible('.settings-dialog'))
}

const sort = JSON.stringify({ key: 'added', descending: false, seed: 0 })
const VIEWS = [
  { name: 'Beach and calm', tags: [{ category_id: 1, tag_ids: [1] }, { category_id: 2, tag_ids: [3] }], first: 'Straße 000006' },
  { name: 'City and calm', tags: [{ category_id: 1, tag_ids: [2] }, { category_id: 2, tag_ids: [3] }], first: 'Night City 000003' },
]
for (const view of VIEWS) {
  // A length range besides the tags: every clip lasts 1 to 600 s, so the
  // range leaves out one clip in 300 and the view's first rows stay those of
  // its tags.
  const filter = JSON.stringify({ tags: view.tags, minRating: 0, played: '', longerThan: 2, shorterThan: 3600 })
  await call('AppService', 'SaveView', view.name, filter, '', sort)
}

await click('.control-playlist')
await until(() => spacerBelow() > 1000000)
await call('AppService', 'GetVideoList')
await sleep(1000)
await click('.views-toggle')
await until(() => document.querySelectorAll('.saved-view .view-name').length === VIEWS.length)
const nameOf = (view) => [...document.querySelectorAll('.saved-view .view-name')].find((item) => item.textContent.trim() === view.name)

async function choose(view) {
  const name = nameOf(view)
  const t = performance.now()
  name.click()
  await until(() => firstTitle() === view.first)
  await painted()
  return performance.now() - t
}

async function bareCall(view) {
  const t = performance.now()
  const list = await call('AppService', 'GetFilteredVideos', view.tags, 0)
  const ms = performance.now() - t
  assert(list.length > 16000, `the terms find ${list.length} clips`)
  return ms
}

const chosen = []
const bare = []
for (let round = 0; round < ROUNDS; round++) {
  for (const view of VIEWS) {
    bare.push(await bareCall(view))
    chosen.push(await choose(view))
    await sleep(300)
  }
}
const rows = (await call('AppService', 'GetFilteredVideos', VIEWS[0].tags, 0)).length
return { rows: 100000, viewRows: rows, chosen, bare }
