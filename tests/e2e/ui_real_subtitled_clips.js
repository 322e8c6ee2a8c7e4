// Runs alone
// Timeout: 240
// Clips with subtitle tracks (an MKV with SRT, ASS and chapters, an MP4
// with mov_text, a WebM with WebVTT) are played, paused, sought and left
// for the next clip with the real keyboard and mouse, and after each the
// window still answers: Escape shows the boss screen on X and takes it away.
const video = () => document.querySelector('#player video')
const playing = () => video() && !video().paused && video().currentTime > 0.3
const bossShown = (l) => l.chroma < 0.12 && l.backgroundShare < 0.6
const fileOf = () => decodeURIComponent(video()?.src ?? '').split('/').pop()

const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 3 && list
}, 20000)

async function windowAnswers(name) {
  await realKey('Escape')
  await waitFor('.boss-mask', 10000).catch(() => { throw new Error(`no boss screen ${name}`) })
  await waitForLook(`boss-${name}`, bossShown, undefined, 20000)
  await realKey('Escape')
  await waitFor(() => !document.querySelector('.boss-mask'), 10000)
  await waitForLook(`back-${name}`, clipShown, '#player', 20000)
}

await realKey('l')
await waitFor('.playlist-item')
await realClick('.playlist-item')
await realKey('l')
await waitFor(() => !document.querySelector('.playlist-panel'))
const seen = []
for (let i = 0; i < clips.length; i++) {
  const file = fileOf()
  await waitFor(playing, 30000).catch(() => { throw new Error(`${file} did not play: ${videoState(video())}`) })
  await sleep(1500)
  await realClick('#player video') // a click on the picture pauses
  await waitFor(() => video().paused, 10000)
  await sleep(1000)
  await windowAnswers(`paused-${i}`)
  const before = video().currentTime
  await realKey('Right') // the player's own step forward
  await waitFor(() => !video().seeking, 15000)
  await realKey('space')
  await waitFor(playing, 15000).catch(() => { throw new Error(`${file} did not play on: ${videoState(video())}`) })
  await sleep(1000)
  await windowAnswers(`sought-${i}`)
  seen.push({ file, pausedAt: Math.round(before * 10) / 10 })
  if (i + 1 < clips.length) {
    await realKey('n')
    await waitFor(() => fileOf() !== file, 10000)
  }
}
return seen
