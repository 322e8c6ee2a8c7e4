// The playlist's pictures view with real clips of the four containers: the
// switch in the header turns it on, each clip shows its picture and length,
// a file that cannot be decoded keeps the placeholder, and the choice is
// stored.
// Timeout: 150
const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 5 && list
}, 20000)

await click('.control-playlist')
await waitFor('.playlist-panel .playlist-item')
assert(!document.querySelector('.picture-row'), 'the titles view comes first')
await click('.view-toggle')
await waitFor('.picture-row')

const rowOf = (title) =>
  [...document.querySelectorAll('.picture-row')].find((row) => row.querySelector('.picture-title').textContent.trim() === title)
const loaded = (title) => {
  const image = rowOf(title)?.querySelector('img')
  return image && image.complete && image.naturalWidth > 0 && image
}

const expected = {
  'a-h264-aac': '0:03',
  'b-vp9': '0:05',
  'c-h264': '0:07',
  'd-mpeg4': '1:05',
}
const shown = {}
for (const [title, length] of Object.entries(expected)) {
  const image = await waitFor(() => loaded(title), 30000)
  await waitFor(() => rowOf(title).querySelector('.picture-duration').textContent.trim() === length, 10000)
  shown[title] = { length, picture: `${image.naturalWidth}x${image.naturalHeight}` }
}
assert(shown['c-h264'].picture === '96x128', `portrait picture keeps its shape (${shown['c-h264'].picture})`)
assert(shown['b-vp9'].picture === '128x72', `16:9 picture (${shown['b-vp9'].picture})`)

// The broken file is tried once and keeps its neutral box.
await waitFor(() => rowOf('e-broken').querySelector('.picture-box.failed'), 30000)
assert(!rowOf('e-broken').querySelector('img'), 'no picture for a broken file')

// Picking a row still plays the clip and marks it.
rowOf('b-vp9').click()
await waitFor(() => rowOf('b-vp9').classList.contains('active'))
await sleep(500)
await screenshot('playlist-pictures')

const stored = await call('AppService', 'CheckPlaylistView')
assert(stored === 'pictures', `the choice is stored (${stored})`)
return { shown, stored }
