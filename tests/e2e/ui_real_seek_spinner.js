// Runs alone
// Timeout: 90
// Seeks in an HEVC clip in Matroska, clicked on the progress bar with the
// real pointer: X shows the loading spinner gone once the picture plays on.
// After a seek this engine keeps the clip's ready state at "current data"
// while it plays, so no "canplay" or "playing" follows a "waiting" that
// comes after "seeked" (as it does at times); the scenario sends that
// "waiting" after each seek to meet the case every time.
await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 1, 20000)
await realClick('.control-playlist')
await waitFor('.playlist-item')
await realClick('.playlist-item')
await realClick('.control-playlist')
await waitFor(() => !document.querySelector('.playlist-panel'))
const video = await waitFor(() => { const element = document.querySelector('video'); return element?.currentTime > 0.5 && element })
video.addEventListener('seeked', () => setTimeout(() => video.dispatchEvent(new Event('waiting')), 0))

// The spinner's place, the player's middle, against a place beside it of
// the same plain colour in the clip.
const player = document.querySelector('.xgplayer').getBoundingClientRect()
const middle = [Math.round(player.left + player.width / 2 - 35), Math.round(player.top + player.height / 2 - 35), 70, 70]
const beside = [middle[0] + 110, middle[1], 70, 70]
const difference = (a, b) => Math.max(...a.mean.map((value, index) => Math.abs(value - b.mean[index])))
async function spinnerSeen(name) {
  const [at, by] = [await look(`${name}-middle`, middle), await look(`${name}-beside`, beside)]
  return difference(at, by)
}

const seeks = []
for (const share of [0.6, 0.25, 0.75]) {
  const bar = document.querySelector('.xgplayer-progress').getBoundingClientRect()
  const sought = await new Promise((resolve) => {
    video.addEventListener('seeked', () => resolve(video.currentTime), { once: true })
    realClick([Math.round(bar.left + bar.width * share), Math.round(bar.top + bar.height / 2)])
  })
  await realHover([Math.round(player.left + 40), Math.round(player.top + player.height / 2)])
  // The picture plays on after the seek ...
  await waitFor(() => video.currentTime > sought + 1, 15000)
  // ... and within a few seconds of that X shows no spinner over it.
  let left = Infinity
  const gone = await waitFor(async () => (left = await spinnerSeen(`seek-${share}`)) < 6, 6000).catch(() => false)
  seeks.push({ share, sought: Math.round(sought * 10) / 10, left, spinnerClass: document.querySelector('.xgplayer').classList.contains('xgplayer-isloading') })
  assert(gone, `the spinner still shows on X after the seek to ${sought}: ${JSON.stringify(seeks)}`)
}
return seeks
