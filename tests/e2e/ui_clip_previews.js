// Runs alone
// Timeout: 90
// Pictures of moments: the real pointer over the progress bar shows, above
// it, the picture of the moment under the pointer (the clip's colour tells
// its time: red at first, then a tenth of the hue circle further every 6 s);
// resting on a row's picture in the pictures view flips through the moments,
// and leaving it brings the still picture back.
const video = () => document.querySelector('#player video')
const [clip] = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 1 && list
}, 20000)

await realClick('.control-playlist')
await realClick('.playlist-item')
await waitFor(() => video()?.currentTime > 0.3, 15000)
video().pause()
await realClick('.control-playlist') // the panel closes
await waitFor(() => !document.querySelector('.playlist-panel'))
await waitFor(async () => (await call('AppService', 'GetVideoPreviews', clip.id))?.state === 'ready', 20000)

// Two moments: 15 s (a yellowish green, the third hue) and 45 s (a blue, the eighth).
const bar = () => document.querySelector('.xgplayer-progress-outer').getBoundingClientRect()
const pointAt = async (share) => {
  const box = bar()
  await realHover([Math.round(box.left + box.width * share), Math.round(box.top + box.height / 2)])
}
const moments = {}
for (const [name, share, check] of [
  ['15s', 0.25, (l) => l.mean[1] > l.mean[2] + 50 && l.mean[1] > 90],
  ['45s', 0.75, (l) => l.mean[2] > l.mean[1] + 60 && l.mean[2] > 100],
]) {
  await pointAt(share - 0.02)
  await pointAt(share)
  const picture = await waitFor('.progress-preview', 8000)
  const box = picture.getBoundingClientRect()
  assert(box.bottom < bar().top, `the picture lies above the bar (${box.bottom} < ${bar().top})`)
  const pointerX = bar().left + bar().width * share
  assert(box.left <= pointerX && pointerX <= box.right, 'the picture lies over the pointer')
  // The middle of the picture, away from its time text.
  const middle = [box.left + 40, box.top + box.height / 2, box.width - 80, box.height / 3].map(Math.round)
  const seen = await seeing(`bar-${name}`, check, middle)
  moments[name] = seen.mean
}
// Away from the bar, the picture goes.
await realHover('.player-caption, #player video')
await waitFor(() => !document.querySelector('.progress-preview'), 5000)

// The pictures view: resting on the row's picture flips through the moments.
await realClick('.control-playlist')
await waitFor('.playlist-panel .playlist-item')
await click('.view-toggle')
const still = await waitFor(() => {
  const image = document.querySelector('.picture-row img')
  return image?.complete && image.naturalWidth > 0 && image
}, 20000)
const pictureBox = () => {
  const r = document.querySelector('.picture-row .picture-box').getBoundingClientRect()
  return [r.left + 8, r.top + 8, r.width - 16, r.height - 16].map(Math.round)
}
// The still picture is the frame at a tenth of the clip, 6 s: orange.
const orange = (l) => l.mean[0] > 140 && l.mean[1] < 100 && l.mean[2] < 60
const before = await seeing('row-still', orange, pictureBox())
await realHover('.picture-row .picture-box')
await waitFor('.preview-moment', 8000)
const seenMoments = new Set()
const looks = []
const colourOf = (l) => l.mean.map((c) => Math.round(c / 24)).join(',')
const colours = new Set()
// A look may take a second or more on a busy machine: as many as it takes
// to see two moments, at most four.
while (looks.length < 4 && colours.size < 2) {
  const l = await look(`row-flip-${looks.length}`, pictureBox())
  looks.push(l)
  colours.add(colourOf(l))
  seenMoments.add(document.querySelector('.preview-moment')?.dataset.moment)
  await sleep(400)
}
assert(colours.size >= 2, `the row's picture changes over time (${JSON.stringify(looks.map((l) => l.mean))})`)
await realHover('.playlist-header, .panel-header')
await waitFor(() => !document.querySelector('.preview-moment'), 5000)
const after = await seeing('row-still-again', orange, pictureBox())
return { moments, flipped: [...seenMoments], colours: [...colours], still: [before.mean, after.mean, still.naturalWidth] }
