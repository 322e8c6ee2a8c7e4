// Runs alone
// Timeout: 200
// Tooltips go when the real pointer leaves their button, also when it
// leaves downwards onto the place where the tooltip lies, after a click
// that changes the button, and after a key pressed on the button the click
// left focused. After each, X shows the search field and the sort button as
// they were before the pointer came (and the player above the control bar
// as it was), not covered by a tooltip.
const boxOf = (selector) => {
  const r = document.querySelector(selector).getBoundingClientRect()
  return [r.left, r.top, r.width, r.height].map(Math.round)
}
const centre = ([x, y, w, h]) => [x + Math.round(w / 2), y + Math.round(h / 2)]
const tipsShown = () =>
  [...document.querySelectorAll('.el-popper')]
    .filter((tip) => tip.getClientRects().length > 0 && getComputedStyle(tip).visibility !== 'hidden' && getComputedStyle(tip).display !== 'none')
    .map((tip) => tip.textContent.trim())

await waitFor(async () => (await call('AppService', 'GetVideoList'))?.length === 2, 30000)
await realClick('.control-playlist')
await waitFor(() => document.querySelectorAll('.playlist-panel .playlist-item').length === 2, 20000)

// The region a tooltip of the header or of the sort would cover: the search
// row, from the field to the sort's buttons.
const searchRow = () => boxOf('.playlist-panel .search-row')
// Above the control bar's buttons: where its tooltips come.
const aboveBar = () => {
  const [x, y, w] = boxOf('.control-panel')
  return [x, y - 44, w, 40]
}

// Each case: the button, what is done on it, the tooltip's text, where the
// pointer goes afterwards and the region that must look as before.
const cases = [
  ['.filter-toggle', 'hover', 'Category Filter', () => centre(boxOf('.search-field')), searchRow],
  ['.mode-random', 'hover', 'Shuffle', () => centre(boxOf('.search-field')), searchRow],
  ['.view-toggle', 'click', 'Show Titles', () => centre(boxOf('.search-field')), searchRow],
  ['.view-toggle', 'click', 'Show Pictures', () => centre(boxOf('.search-field')), searchRow],
  ['.sort-direction', 'click', 'Reverse order', () => centre(boxOf('.search-field')), searchRow],
  ['.sort-direction', 'click', 'Reverse order', () => centre(boxOf('.search-field')), searchRow],
  ['.filter-toggle', 'click, then Return', 'Category Filter', () => centre(boxOf('.playlist-items')), searchRow],
  ['.control-next', 'hover', 'Next Video', () => centre(boxOf('#player')), aboveBar],
  ['.control-category', 'hover', null, () => centre(boxOf('#player')), aboveBar],
]

// Late work of the first screen (fonts, the rest of the UI library's styles)
// redraws the search row once: the looks before are taken after it.
await document.fonts.ready
await sleep(1500)

const results = []
for (const [button, action, tip, away, region] of cases) {
  const name = `${button.slice(1)}-${action.replace(/\W+/g, '-')}`
  await realHover(away())
  await waitFor(() => tipsShown().length === 0, 10000).catch(() => {
    throw new Error(`before ${name}: tooltips shown ${JSON.stringify(tipsShown())}`)
  })
  // Borders under the pointer fade: the look before is taken once it holds still.
  let before = await look(`${name}-before-0`)
  let looks = 0
  let stillLooks = 0
  await waitFor(async () => {
    const again = await look(`${name}-before-${++looks % 2}`)
    stillLooks = (await differing(before, again, region())) < 40 ? stillLooks + 1 : 0
    before = again
    return stillLooks >= 2
  }, 10000)
  if (action === 'hover') {
    await realHover(button)
  } else {
    await realClick(button)
  }
  await waitFor(() => tipsShown().length > 0 && (!tip || tipsShown().includes(tip)), 10000).catch(() => {
    throw new Error(`${name}: the tooltip ${tip} never showed; shown ${JSON.stringify(tipsShown())}`)
  })
  if (action === 'click, then Return') {
    // The pointer leaves, then a key goes to the button the click focused.
    await realHover(away())
    await waitFor(() => tipsShown().length === 0, 10000)
    await realKey('Return')
    await sleep(300)
  }
  await realHover(away())
  await waitFor(() => tipsShown().length === 0, 10000).catch(() => {
    throw new Error(`${name}: after the pointer left, tooltips still shown: ${JSON.stringify(tipsShown())}`)
  })
  const area = region()
  let changed = null
  await waitFor(async () => {
    changed = await differing(before, await look(`${name}-after`), area)
    return changed < 40
  }, 10000).catch(() => {
    throw new Error(`${name}: X shows ${changed} pixels of ${JSON.stringify(area)} changed since before the pointer came`)
  })
  results.push([name, changed])
  if (button === '.filter-toggle' && action !== 'hover') {
    // Leave the filter section as it was.
    if (document.querySelector('.filter-section')) await realClick('.filter-toggle')
    await waitFor(() => !document.querySelector('.filter-section'))
  }
}
return results
