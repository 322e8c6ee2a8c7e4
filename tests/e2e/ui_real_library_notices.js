// Timeout: 90
// What the user is told of the library's disk and of the clip folder, on
// X's pixels, checked against tessel.db read by sqlite3: the start-up scan
// fills the small disk under the library, and the window says so in one
// red message that stays; once there is room the library is completed
// and the message goes. Then the clip folder is moved away and replaced:
// the window says the folder is followed again, and a clip put in the new
// folder is in the library.
const folder = await call('AppService', 'CheckVideoPath')
const data = `${folder}/../config/brindlework/tesselview`
const run = async (...argv) => {
  const result = await call('TesselTest', 'Command', argv)
  assert(result.status === 0, `${argv.join(' ')}: ${result.stderr}`)
  return result.stdout.trim()
}
const sql = (query) => run('sqlite3', `${data}/tessel.db`, query)
const boxOf = (element) => {
  const r = element.getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}
const reddish = (l) => l.mean[0] > l.mean[2] + 12 && Math.min(...l.mean) > 120
const seen = {}
try {
  // The full disk, said once, in red, while part of the library is missing.
  const note = await waitFor('.library-disk-full', 30000)
  await sleep(1000) // let the opening transition finish
  const noteBox = boxOf(note)
  seen.note = note.textContent.trim()
  assert(seen.note.startsWith('The disk that holds the library is full'), `the message says ${seen.note}`)
  seen.fullLook = (await seeing('disk-full', reddish, noteBox)).mean
  seen.rowsWhileFull = Number(await sql('SELECT COUNT(*) FROM videos'))
  assert(seen.rowsWhileFull < 701, `the library holds all ${seen.rowsWhileFull} clips`)
  await sleep(3000)
  assert(document.querySelectorAll('.library-disk-full').length === 1, 'the full disk is said more than once')

  // Room again: the library is completed, and the message goes from X too.
  await run('mount', '-o', 'remount,size=16m', data)
  await waitFor(async () => Number(await sql('SELECT COUNT(*) FROM videos')) === 701, 30000)
  await waitFor(() => !document.querySelector('.library-disk-full'), 15000)
  seen.roomLook = (await seeing('disk-room', (l) => !reddish(l), noteBox)).mean

  // The clip folder moved away and replaced.
  await run('mv', folder, `${folder}.old`)
  await run('mkdir', folder)
  await run('cp', `${folder}/../arrival.mp4`, `${folder}/fresh.mp4`)
  const toast = await waitFor(
    () => [...document.querySelectorAll('.el-message')].find((m) => m.textContent.includes('follows it again')),
    20000,
  )
  seen.toast = toast.textContent.trim()
  await sleep(1000)
  const toastBox = boxOf(toast)
  // A light message over the dark window.
  seen.toastLook = (await seeing('folder-followed', (l) => Math.min(...l.mean) > 150, toastBox)).mean
  await waitFor(async () => (await sql("SELECT can_play FROM videos WHERE file_path = 'fresh.mp4'")) === '1', 20000)
  seen.alphaPlayable = await sql("SELECT can_play FROM videos WHERE file_path = 'alpha.mp4'")
  assert(seen.alphaPlayable === '0', `alpha.mp4 (only in the old folder) can_play ${seen.alphaPlayable}`)
} finally {
  // The program keeps the library open: the disk goes once it lets go.
  await call('TesselTest', 'Command', ['umount', '-l', data])
}
return seen
