// Escape closes the settings dialog only while the focus is in one of its
// text fields.
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}
await waitFor(() => window.__tessel) // the page's script may still be starting
await waitFor(() => visible('.settings-dialog'))
await sleep(500)

for (const selector of [null, '.settings-confirm']) {
  if (selector) document.querySelector(selector).focus()
  await press('Escape', selector ?? undefined)
  await sleep(500)
  assert(visible('.settings-dialog'), `Escape on ${selector ?? 'the page'} leaves the dialog open`)
}

document.querySelector('.settings-port input').focus()
await press('Escape', '.settings-port input')
await waitFor(() => !visible('.settings-dialog'))
assert((await call('AppService', 'CheckVideoPath')) === '', 'nothing stored')
return { closedFromField: true }
