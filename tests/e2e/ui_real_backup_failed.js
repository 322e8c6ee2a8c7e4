// Runs alone
// Timeout: 60
// The copy of the library at start fails (prepare step: a file where its
// folder goes): the window tells it once, in an error toast with the
// system's reason, which X shows; the file in the way is left as it is.
const toasts = () => [...document.querySelectorAll('.el-message--error')]
const toast = await waitFor(() => toasts().find((t) => t.textContent.includes('could not be backed up')), 20000)
assert(toast.textContent.includes('Not a directory'), `toast: ${toast.textContent}`)
const box = toast.getBoundingClientRect()
const region = [box.left + 4, box.top + 4, box.width - 8, box.height - 8].map(Math.round)
await waitForLook('backup-failed-toast', (l) => l.backgroundShare < 0.2 && l.chroma > 0.02, region, 10000)
// Once: no second toast comes beside it.
const seen = new Set([toast])
for (let i = 0; i < 15; i++) {
  toasts().forEach((t) => seen.add(t))
  await sleep(100)
}
assert(seen.size === 1, `${seen.size} toasts`)
const left = (await call('TesselTest', 'Command', ['sh', '-c', 'cat "$XDG_CONFIG_HOME/brindlework/tesselview/backups"'])).stdout
assert(left === 'in the way\n', `the file in the way: ${left}`)
return { toast: toast.textContent.trim() }
