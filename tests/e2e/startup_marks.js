// The page marks the moments of its start on the performance timeline, in
// the order they happen: first script, app mounted, first frame after it,
// and the first clip list (read by the start-up benchmark).
const first = (name) => performance.getEntriesByName(`tessel-${name}`)[0]?.startTime
await waitFor(() => first('list-loaded') !== undefined && first('first-frame') !== undefined, 15000)
const moments = ['script-start', 'app-mounted', 'first-frame'].map(first)
assert(moments.every((moment) => typeof moment === 'number'), `marks ${moments}`)
assert(moments[0] <= moments[1] && moments[1] <= moments[2], `order ${moments}`)
assert(first('list-loaded') >= moments[1], 'the list loads after the app has mounted')
return moments
