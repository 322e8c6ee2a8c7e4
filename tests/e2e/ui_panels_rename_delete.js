// In the category manager: renaming a category to another one's name shows
// the back end's own refusal; renaming on the loss of focus; deleting a
// category after the confirmation, which leaves the clip its tags.
const card = (name) =>
  [...document.querySelectorAll('.category-card')].find((element) => element.querySelector('.category-name')?.textContent.trim() === name)
const cardNames = () => [...document.querySelectorAll('.category-card .category-name')].map((element) => element.textContent.trim())
const toastTexts = (kind) => [...document.querySelectorAll(`.el-message--${kind}`)].map((toast) => toast.textContent.trim())
const closeToasts = async () => {
  document.querySelectorAll('.el-message').forEach((toast) => toast.remove())
  await sleep(50)
}

const clips = await waitFor(async () => {
  const list = await call('AppService', 'GetVideoList')
  return list?.length === 1 && list
}, 20000)
const clip = clips[0]
await call('AppService', 'AddCategory', 'Scene')
await call('AppService', 'AddCategory', 'Mood')
const [scene, mood] = await call('AppService', 'GetCategories')
await call('AppService', 'AddTagToCategory', scene.id, 'Sea')
await call('AppService', 'AddTagToCategory', mood.id, 'Calm')
for (const category of await call('AppService', 'GetCategories')) {
  for (const tag of category.tags) await call('AppService', 'AddTagToVideo', clip.id, tag.id)
}

await click('.control-category')
await waitFor(() => card('Scene') && card('Mood'))

// With no clip playing, a chip asks for one first.
card('Scene').querySelector('.tag-chip').click()
await waitFor(() => toastTexts('warning').includes('请先播放视频'))
assert(document.querySelectorAll('.tag-chip.marked').length === 0, 'no chip marked without a clip')
await closeToasts()

// Another category's name: refused in the back end's own words.
card('Mood').querySelector('.edit-category').click()
await waitFor('.rename-input input')
await type('.rename-input input', 'Scene')
await press('Enter', '.rename-input input')
await waitFor(() => toastTexts('error').length > 0)
const refusal = toastTexts('error')
assert(refusal[0] === '分类名称已存在', `refusal toast ${refusal}`)
assert(card('Mood') && !document.querySelector('.rename-input'), 'the name stays, the field is gone')
await closeToasts()

// A new name, committed by leaving the field.
card('Mood').querySelector('.edit-category').click()
const field = await waitFor('.rename-input input')
await type('.rename-input input', '  Feeling ')
field.blur()
await waitFor(() => card('Feeling'))
assert(toastTexts('success').includes('分类已重命名'), `rename toast ${toastTexts('success')}`)
await closeToasts()

// Deleting, after the confirmation box.
card('Scene').querySelector('.delete-category').click()
const box = await waitFor('.el-message-box')
const question = box.querySelector('.el-message-box__message').textContent.trim()
assert(question === '确定删除分类「Scene」吗？其下标签关联将被移除。', `question ${question}`)
await sleep(300)
box.querySelector('.el-message-box__btns .el-button--primary').click()
await waitFor(() => !card('Scene'))
await waitFor(() => toastTexts('success').includes('分类已删除'))
const names = cardNames()
const tagsAfter = ((await call('AppService', 'GetVideoTags', clip.id)) ?? []).map((tag) => tag.name).sort()
assert(JSON.stringify(names) === JSON.stringify(['Feeling']), `cards ${names}`)
assert(JSON.stringify(tagsAfter) === JSON.stringify(['Calm', 'Sea']), `clip tags ${tagsAfter}`)

return { refusal, names, tagsAfter }
