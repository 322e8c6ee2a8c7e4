// Only our page shows in the window: a target="_blank" link and a plain
// link to a web site and window.open open in the default browser instead, and
// other addresses (a dropped file) are refused.
function follow(href, target) {
  const link = document.createElement('a')
  link.href = href
  if (target) link.target = target
  document.body.appendChild(link)
  link.click()
  link.remove()
}
follow('https://example.invalid/blank', '_blank')
follow('https://example.invalid/same-window')
follow('file:///etc/hostname')
window.open('https://example.invalid/opened')
let opened = []
await waitFor(async () => {
  opened = await call('TesselTest', 'ExternalUris')
  return opened.length >= 3
}, 15000).catch(() => {
  throw new Error(`handed to the browser: ${JSON.stringify(opened)}, page at ${location.href}`)
})
await sleep(500)
assert(location.href === 'tessel://app/', `window navigated to ${location.href}`)
assert(document.querySelector('#app') !== null, 'page still shown')
const expected = ['https://example.invalid/blank', 'https://example.invalid/opened', 'https://example.invalid/same-window']
assert(JSON.stringify([...opened].sort()) === JSON.stringify(expected), `opened ${JSON.stringify(opened)}`)
return opened
