// The first screen comes with only the library parts it uses; the whole of
// Element Plus and every icon of its icon set (under the icon's own name)
// are registered on the app once it has painted.
const app = document.querySelector('#app').__vue_app__
assert(app, 'the app is mounted on #app')
const components = await waitFor(() => {
  const registered = app._context.components
  return registered.ElMenu && registered.Filter ? registered : null
}, 15000)
const expected = ['ElButton', 'ElDialog', 'ElRate', 'ElTooltip', 'ElTable', 'ElMenu', 'ElDatePicker',
  'Filter', 'Menu', 'Histogram', 'Close', 'VideoPlay', 'ZoomOut']
const missing = expected.filter((name) => !components[name])
assert(missing.length === 0, `not registered: ${missing}`)
assert(Object.keys(components).length > 300, `only ${Object.keys(components).length} components`)
assert(typeof app.config.globalProperties.$message === 'function', 'the library is installed as a whole')

return { components: Object.keys(components).length }
