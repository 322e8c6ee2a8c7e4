// Both side panels open over a playing clip, photographed in English and,
// after a language change in the settings, in Simplified Chinese. Checks the
// panels' places and that their texts follow the language at once.
const visible = (selector) => {
  const element = document.querySelector(selector)
  return element && element.getClientRects().length > 0 ? element : null
}
const box = (selector) => {
  const rect = document.querySelector(selector).getBoundingClientRect()
  return [rect.left, rect.top, rect.width, rect.height].map(Math.round)
}
const video = () => document.querySelector('#player video')

const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 2 && list
}, 20000)
const harbour = clips.find((clip) => clip.title === 'harbour-at-dawn')
await call('AppService', 'AddCategory', 'Scene')
await call('AppService', 'AddCategory', 'Mood')
const [scene, mood] = await call('AppService', 'GetCategories')
for (const name of ['Sea', 'City', 'Night']) await call('AppService', 'AddTagToCategory', scene.id, name)
await call('AppService', 'AddTagToCategory', mood.id, 'Calm')
const sea = (await call('AppService', 'GetCategories'))[0].tags[0]
await call('AppService', 'AddTagToVideo', harbour.id, sea.id)

await click('.control-playlist')
const row = await waitFor(() => [...document.querySelectorAll('.playlist-item')].find((item) => item.textContent.trim() === 'harbour-at-dawn'))
row.click()
// A busy machine (the test run beside it) may take a while to start the
// player's first clip; a clip that never starts says what the element holds.
await waitFor(() => video()?.currentTime > 0.2, 30000).catch((error) => {
  const current = document.querySelector('.playlist-item.active')?.textContent.trim()
  throw new Error(`${error.message}: current row ${current} ${videoState(video())}`)
})
await click('.control-category')
await waitFor(() => document.querySelector('.tag-chip.marked'))
await click('.playlist-panel .filter-toggle')
const chip = await waitFor(() => [...document.querySelectorAll('.filter-chip')].find((element) => element.textContent.trim() === 'Sea'))
chip.click()
await waitFor(() => document.querySelectorAll('.playlist-item').length === 1)
await sleep(600)
assert(!video().paused, 'the clip plays under the panels')
const size = [window.innerWidth, window.innerHeight]
const places = { playlist: box('.playlist-panel'), manager: box('.category-manage') }
const english = {
  playlist: await text('.playlist-panel .panel-title'),
  filter: await text('.filter-title'),
  manager: await text('.manage-title'),
  placeholder: document.querySelector('.new-category-input input').placeholder,
}
await screenshot('panels-en')

// The settings dialog of the control bar leaves the panels open.
await click('.control-settings')
await waitFor(() => visible('.settings-dialog'))
// Choose only once the dialog has loaded the stored settings, which would overwrite the choice.
await waitFor(() => document.querySelector('.settings-path input')?.value.endsWith('/clips'), 10000)
await sleep(300)
await click('.settings-language .el-select__wrapper')
const option = await waitFor(() =>
  [...document.querySelectorAll('.el-select-dropdown__item')].find((item) => item.textContent.trim() === '简体中文'))
option.click()
await sleep(50)
await click('.settings-confirm')
await waitFor(() => document.querySelector('.playlist-panel .panel-title').textContent.trim() === '播放列表', 10000)
await waitFor(() => !visible('.settings-dialog'))
await sleep(800)
const chinese = {
  playlist: await text('.playlist-panel .panel-title'),
  filter: await text('.filter-title'),
  manager: await text('.manage-title'),
  placeholder: document.querySelector('.new-category-input input').placeholder,
}
assert(!video().paused, 'still playing')
await screenshot('panels-zh-CN')

assert(JSON.stringify(english) === JSON.stringify({ playlist: 'Playlist', filter: 'Filter Categories', manager: 'Category Manager', placeholder: 'Enter new category name' }), `english ${JSON.stringify(english)}`)
assert(JSON.stringify(chinese) === JSON.stringify({ playlist: '播放列表', filter: '筛选分类', manager: '分类管理', placeholder: '输入新分类名称' }), `chinese ${JSON.stringify(chinese)}`)
const [width, height] = size
assert(JSON.stringify(places.playlist) === JSON.stringify([width - 300, 0, 300, height - 60]), `playlist at ${places.playlist}`)
assert(JSON.stringify(places.manager) === JSON.stringify([0, 0, 320, height - 60]), `manager at ${places.manager}`)

return { size, places, english, chinese }
