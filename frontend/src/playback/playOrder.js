// Which clip plays after or before the current one. Clips are matched by
// `id`, never by object, so a record from a freshly loaded list still finds
// its place. Every function returns the record to make current, or null
// when nothing should change.

export function positionOf(list, clip) {
    if (!clip) return -1;
    return list.findIndex((video) => video.id === clip.id);
}

// The list neighbour after the current clip; no wrap-around.
export function nextInSequence(list, current) {
    const position = positionOf(list, current);
    if (position < 0 || position === list.length - 1) return null;
    return list[position + 1];
}

// The list neighbour before the current clip, in either play order.
export function previousInList(list, current) {
    if (!list.length || !current) return null;
    const position = positionOf(list, current);
    return position > 0 ? list[position - 1] : null;
}

// A uniformly drawn record other than the current clip. `random` returns a
// number in [0, 1), like Math.random.
export function randomPick(list, current, random = Math.random) {
    if (!list.length) return null;
    const isCurrent = (video) => current != null && video.id === current.id;
    if (list.length === 1) return isCurrent(list[0]) ? null : list[0];
    // Every record may carry the current clip's id (a list of duplicates):
    // drawing again would never end.
    if (list.every(isCurrent)) return null;
    for (;;) {
        const candidate = list[Math.floor(random() * list.length)];
        if (!isCurrent(candidate)) return candidate;
    }
}

// The step on "next" and at the end of a clip.
export function nextClip(list, current, mode, random = Math.random) {
    if (!list.length || !current) return null;
    if (mode === 'random') return randomPick(list, current, random);
    return nextInSequence(list, current);
}

// Whether the control bar's previous and next buttons are disabled: at the
// ends of the list, and when the current clip is not in it. The desktop's
// media controls follow the same rule.
export function stepButtonStates(list, current) {
    const position = list?.length && current ? positionOf(list, current) : -1;
    return {
        prevDisabled: position <= 0,
        nextDisabled: position < 0 || position === list.length - 1,
    };
}
