// Groups of clips whose files hold the same bytes: which copy to keep when
// the user has not chosen and why, and what is left of the groups once clips
// went to the Trash.

// The marks that file managers and systems put on a copy's name, at the end
// of the name (before its extension) or, for "Copy of", at its start.
const COPY_MARKS = [
    /\s*\((?:copy(?:\s*\d+)?|\d+)\)$/i, // "x (copy)", "x (copy 2)", "x (1)", "x(1)"
    /\s*-\s*copy(?:\s*\(\d+\))?$/i, // "x - Copy", "x - Copy (2)"
    /[\s_.]copy(?:\s*\d+)?$/i, // "x copy", "x copy 2", "x_copy"
    /^copy\s+(?:\(\d+\)\s+)?of\s+/i, // "Copy of x", "Copy (2) of x"
    /(?:\s*-\s*|\s*的)?[副複]本(?:\s*\(?\d+\)?)?$/, // "x - 副本", "x的副本", "x 複本 (2)"
    /(?:\s*-\s*|\s*の)?コピー(?:\s*\(?\d+\)?)?$/, // "xのコピー", "x - コピー (2)"
    /(?:\s*-\s*)?복사본(?:\s*\(?\d+\)?)?$/, // "x - 복사본"
];

export function hasCopyMark(filePath) {
    const name = String(filePath)
        .split('/')
        .pop()
        .replace(/\.[^.]*$/, '')
        .trim();
    return COPY_MARKS.some((mark) => mark.test(name));
}

// A file time of 0 is one the library never read: it decides nothing.
const olderFile = (a, b) => (a.file_time > 0 && b.file_time > 0 ? a.file_time - b.file_time : 0);

// What decides the copy to keep, in turn: the user's data first (rating,
// tags, plays), then the oldest file, then a name without a copy mark, then
// the one in the library longest. Each rule is named by its reason.
const KEEP_RULES = [
    ['rating', (a, b) => (b.quality_score ?? 0) - (a.quality_score ?? 0)],
    ['tags', (a, b) => (b.tag_count ?? 0) - (a.tag_count ?? 0)],
    ['plays', (a, b) => (b.play_count ?? 0) - (a.play_count ?? 0)],
    ['older', olderFile],
    ['plainName', (a, b) => Number(hasCopyMark(a.file_path)) - Number(hasCopyMark(b.file_path))],
    ['earlier', (a, b) => (a.created_at ?? 0) - (b.created_at ?? 0) || a.id - b.id],
];

// The rule that puts a before b (negative) or after it (positive).
function decidingRule(a, b) {
    for (const [reason, compare] of KEEP_RULES) {
        const order = compare(a, b);
        if (order !== 0) return { reason, order };
    }
    return { reason: 'earlier', order: 0 };
}

export const byMostData = (a, b) => decidingRule(a, b).order;

// The copy kept by default, and the reason it wins over the next best.
export function defaultKeep(group) {
    const [kept, next] = [...group.clips].sort(byMostData);
    if (!kept) return { id: undefined, reason: null };
    return { id: kept.id, reason: next ? decidingRule(kept, next).reason : null };
}

export function defaultKeptId(group) {
    return defaultKeep(group).id;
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

// Why each group keeps its clip: the default's reason, none for the user's
// own choice.
export function keepReasonsFor(groups, chosen) {
    return new Map(
        groups.map((group) => {
            const key = groupKey(group);
            const choice = chosen.get(key);
            const stillThere = group.clips.some((clip) => clip.id === choice);
            return [key, stillThere ? null : defaultKeep(group).reason];
        }),
    );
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
