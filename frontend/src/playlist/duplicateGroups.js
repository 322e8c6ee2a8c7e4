// Groups of clips whose files hold the same bytes: which copy to keep when
// the user has not chosen, and what is left of the groups once clips went to
// the Trash.

// The copy with the most of the user's data goes first: the higher rating,
// then more tags, then the one in the library longest.
export function byMostData(a, b) {
    return (
        (b.quality_score ?? 0) - (a.quality_score ?? 0) ||
        (b.tag_count ?? 0) - (a.tag_count ?? 0) ||
        (a.created_at ?? 0) - (b.created_at ?? 0) ||
        a.id - b.id
    );
}

export function defaultKeptId(group) {
    return [...group.clips].sort(byMostData)[0]?.id;
}

export function othersThan(group, keptId) {
    return group.clips.filter((clip) => clip.id !== keptId);
}

// A group is named by its clips, so that a choice survives a new search
// that finds the same group.
export function groupKey(group) {
    return group.clips
        .map((clip) => clip.id)
        .sort((a, b) => a - b)
        .join(',');
}

// The groups without the clips `gone`; a group left with one clip is none.
export function withoutClips(groups, gone) {
    return groups
        .map((group) => ({ ...group, clips: group.clips.filter((clip) => !gone.has(clip.id)) }))
        .filter((group) => group.clips.length > 1);
}

// The kept clip of each group: the user's choice while it is still in the
// group, else the default.
export function keptIdsFor(groups, chosen) {
    return new Map(
        groups.map((group) => {
            const key = groupKey(group);
            const choice = chosen.get(key);
            const stillThere = group.clips.some((clip) => clip.id === choice);
            return [key, stillThere ? choice : defaultKeptId(group)];
        }),
    );
}

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

// A file size as people read it: 1,536 bytes is "1.5 KB".
export function sizeText(bytes) {
    let value = bytes;
    let unit = 0;
    while (value >= 1024 && unit < UNITS.length - 1) {
        value /= 1024;
        unit += 1;
    }
    const digits = unit === 0 || value >= 100 ? 0 : 1;
    return `${value.toFixed(digits)} ${UNITS[unit]}`;
}
