// Categories and tags made in the category manager, clips tagged from it
// while they play, then the playlist filtered by one and by two categories
// and by a minimum rating: the play list, next and previous, and random
// order follow the filtered list.
const playingFile = () => decodeURIComponent(document.querySelector('#player video')?.src ?? '').split('/').pop()
const rowTitles = () => [...document.querySelectorAll('.playlist-item')].map((row) => row.textContent.trim())
const card = (name) =>
  [...document.querySelectorAll('.category-card')].find((element) => element.querySelector('.category-name')?.textContent.trim() === name)
const managerChip = (category, tag) =>
  [...card(category).querySelectorAll('.tag-chip')].find((element) => element.textContent.trim() === tag)
const filterChip = (category, tag) => {
  const block = [...document.querySelectorAll('.filter-category')].find(
    (element) => element.querySelector('.filter-category-name').textContent.trim() === category)
  return [...block.querySelectorAll('.filter-chip')].find((element) => element.textContent.trim() === tag)
}
const sameList = (a, b) => JSON.stringify(a) === JSON.stringify(b)

const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 4 && list
}, 20000)
const id = Object.fromEntries(clips.map((clip) => [clip.title, clip.id]))

// --- The vocabulary, made in the category manager ---------------------------
await click('.control-category')
for (const [category, tags] of [['Scene', ['Sea', 'City']], ['Mood', ['Calm']]]) {
  await type('.new-category-input input', category)
  await press('Enter', '.new-category-input input')
  await waitFor(() => card(category))
  for (const tag of tags) {
    card(category).querySelector('.add-tag').click()
    const field = await waitFor(() => card(category).querySelector('.tag-input input'))
    await type(() => field, tag)
    await press('Enter', '.category-card .tag-input input')
    await waitFor(() => managerChip(category, tag))
  }
}

// --- Tagging each clip while it plays ---------------------------------------
async function play(title) {
  if (!document.querySelector('.playlist-panel')) await click('.control-playlist')
  const row = await waitFor(() => [...document.querySelectorAll('.playlist-item')].find((item) => item.textContent.trim() === title))
  row.click()
  await waitFor(() => playingFile() === `${title}.mp4`)
  // A busy machine (the test run beside it) may take a while to start the
  // clip; a clip that never starts says what the element holds.
  const video = () => document.querySelector('#player video')
  await waitFor(() => video().currentTime > 0.1, 30000).catch((error) => {
    throw new Error(`${error.message}: ${videoState(video())}`)
  })
}

const tagging = { 'a-sea': [['Scene', 'Sea'], ['Mood', 'Calm']], 'b-harbour': [['Scene', 'Sea']], 'c-street': [['Scene', 'City'], ['Mood', 'Calm']] }
for (const [title, chips] of Object.entries(tagging)) {
  await play(title)
  await waitFor(() => document.querySelectorAll('.tag-chip.marked').length === 0)
  for (const [category, tag] of chips) {
    managerChip(category, tag).click()
    await waitFor(() => managerChip(category, tag).classList.contains('marked'))
  }
}
const stored = {}
for (const title of Object.keys(tagging)) {
  stored[title] = ((await call('AppService', 'GetVideoTags', id[title])) ?? []).map((tag) => tag.name).sort()
}
assert(sameList(stored, { 'a-sea': ['Calm', 'Sea'], 'b-harbour': ['Sea'], 'c-street': ['Calm', 'City'] }), `stored tags ${JSON.stringify(stored)}`)
for (const [title, score] of [['a-sea', 5], ['b-harbour', 2], ['c-street', 4]]) {
  await call('AppService', 'UpdateVideoQuality', id[title], score)
}
await click('.manage-close')

// --- Filtering, in a freshly opened playlist panel ----------------------------
await click('.playlist-panel .close-button')
await click('.control-playlist')
await waitFor(() => rowTitles().length === 4)
await click('.playlist-panel .filter-toggle')
await waitFor(() => document.querySelector('.filter-chip'))
const lists = {}
async function expectRows(label, titles) {
  await waitFor(() => sameList(rowTitles(), titles), 5000).catch(() => {
    throw new Error(`${label}: rows ${JSON.stringify(rowTitles())}, wanted ${JSON.stringify(titles)}`)
  })
  lists[label] = titles
}
filterChip('Scene', 'Sea').click()
await expectRows('Sea', ['a-sea', 'b-harbour'])
filterChip('Mood', 'Calm').click()
await expectRows('Sea and Calm', ['a-sea'])
await click('.clear-filter')
await expectRows('cleared', ['a-sea', 'b-harbour', 'c-street', 'd-forest'])
filterChip('Scene', 'Sea').click()
await expectRows('Sea', ['a-sea', 'b-harbour'])
filterChip('Scene', 'City').click()
await expectRows('Sea or City', ['a-sea', 'b-harbour', 'c-street'])
document.querySelectorAll('.rating-stars .el-rate__item')[3].click()
await expectRows('Sea or City, rated 4 or more', ['a-sea', 'c-street'])
assert(document.querySelector('.filter-section'), 'the section stays open while filtering')

// Sequential order steps through the filtered list only.
const row = await waitFor(() => [...document.querySelectorAll('.playlist-item')].find((item) => item.textContent.trim() === 'a-sea'))
row.click()
await waitFor(() => playingFile() === 'a-sea.mp4')
await waitFor(() => document.querySelector('.playlist-item.active')?.textContent.trim() === 'a-sea')
await click('.control-next')
await waitFor(() => playingFile() === 'c-street.mp4')
await waitFor(() => document.querySelector('.control-next').disabled)
await click('.control-prev')
await waitFor(() => playingFile() === 'a-sea.mp4')

// The control bar's buttons close the panels; the play list stays filtered.
assert(!document.querySelector('.playlist-panel'), 'the control bar closed the panel')

// Random order draws from the filtered list, never the current clip twice in
// a row. Opening the panel brings the whole library back: filter again.
await click('.control-playlist')
await waitFor(() => rowTitles().length === 4)
await click('.playlist-panel .mode-random')
await waitFor(() => document.querySelector('.mode-random.active'))
await click('.playlist-panel .filter-toggle')
await waitFor(() => document.querySelector('.filter-chip'))
filterChip('Mood', 'Calm').click()
await expectRows('Calm', ['a-sea', 'c-street'])
await click('.playlist-panel .close-button')
const drawn = [playingFile()]
for (let i = 0; i < 4; i++) {
  // At the end of the list the next button is off: the clip's own end
  // (3 s, longer on a busy machine) then draws the next one.
  if (!document.querySelector('.control-next').disabled) await click('.control-next')
  await waitFor(() => playingFile() !== drawn.at(-1), 20000)
  drawn.push(playingFile())
}
assert(sameList(drawn, ['a-sea.mp4', 'c-street.mp4', 'a-sea.mp4', 'c-street.mp4', 'a-sea.mp4']), `random draws ${drawn}`)

return { stored, lists, drawn }
