// Runs alone
// Timeout: 120
// A library with random bytes in its middle (prepare step): before the
// window, a native dialog says the library is damaged and offers
// yesterday's copy by its date; a real click on that button (found on X's
// picture of the dialog) restores it. The window then shows the copy's 400
// clips, as sqlite3 reads them in the restored file, and not an empty
// playlist; the damaged file is kept aside, byte for byte.
const shell = async (script) => (await call('TesselTest', 'Command', ['sh', '-c', script])).stdout.trim()
const data = '"$XDG_CONFIG_HOME/brindlework/tesselview"'

const dialog = await shell('cat "$XDG_CONFIG_HOME/dialog.log"')
assert(dialog.includes('seen The library is damaged'), `the dialog: ${dialog}`)
assert(/button \d+x\d+/.test(dialog) && dialog.includes('answered'), `the click: ${dialog}`)

const expected = Number(await shell(`sqlite3 -cmd ".timeout 5000" ${data}/tessel.db 'SELECT count(*) FROM videos'`))
assert(expected === 400, `the restored file holds ${expected} clips`)
const ratings = Number(await shell(`sqlite3 -cmd ".timeout 5000" ${data}/tessel.db 'SELECT sum(quality_score) FROM videos'`))
const listed = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === expected && list
}, 30000).catch(async () => {
  throw new Error(`clips listed: ${(await call('AppService', 'GetVideoList'))?.length}`)
})
assert(listed.reduce((sum, clip) => sum + clip.quality_score, 0) === ratings, 'the ratings are the copy\'s')

// The damaged file, renamed, never changed.
const aside = await shell(`ls ${data} | grep '^tessel-damaged-.*\\.db$'`)
assert(aside.split('\n').length === 1, `kept aside: ${aside}`)
const keptSum = await shell(`sha256sum < ${data}/${aside}`)
assert(keptSum === await shell('cat "$XDG_CONFIG_HOME/damaged.sha256"'), 'the damaged file changed')

// X shows the playlist's rows, opened with the real key.
await realKey('l')
await waitFor('.playlist-panel .playlist-item', 15000)
assert(!document.querySelector('.playlist-panel')?.textContent.includes('No videos'), 'an empty playlist')
const firstRow = () => {
  const row = document.querySelector('.playlist-panel .playlist-item').getBoundingClientRect()
  return [row.left + row.width / 2 - 40, row.top + 8, 80, row.height - 16].map(Math.round)
}
await waitForLook('restored-library-first-row', (l) => Math.max(...l.mean) > 45 && l.backgroundShare < 0.9, firstRow(), 20000)
return { dialog: dialog.split('\n'), clips: listed.length, aside }
