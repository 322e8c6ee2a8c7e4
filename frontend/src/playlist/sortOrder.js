// The orders the play list can be sorted in. The library's own order ("added":
// the order clips were added in) is the list as the service gives it; every
// other key is a stable sort of that list, so clips that tie keep it.
//
// Sorting a long list compares the same records many times: each record's
// key is worked out once per sort, and the orders made for a list are kept
// with it, so choosing a key again costs no sort.
//
// Length, file size, file date, plays and last play come from the clip facts
// (playlist/clipFacts.js), not from the records. A value not known sorts
// last in either direction. "Most played" and "Last played" read most and
// latest first; the others smallest and oldest first; the direction toggle
// reverses that.
import { factOf } from './clipFacts.js';

export const DEFAULT_SORT = Object.freeze({ key: 'added', descending: false, seed: 0 });

// In the order the sort menu lists them; `label` is the message key.
export const SORT_KEYS = [
    { key: 'added', label: 'playlist.sortAdded' },
    { key: 'title', label: 'playlist.sortTitle' },
    { key: 'path', label: 'playlist.sortPath' },
    { key: 'length', label: 'playlist.sortLength' },
    { key: 'size', label: 'playlist.sortSize' },
    { key: 'rating', label: 'playlist.sortRating' },
    { key: 'plays', label: 'playlist.sortPlays' },
    { key: 'last_played', label: 'playlist.sortLastPlayed' },
    { key: 'file_date', label: 'playlist.sortFileDate' },
    { key: 'random', label: 'playlist.sortRandom' },
];

// The keys read from the clip facts: the field, whether the largest comes
// first, and whether 0 is a value (a clip never played was played 0 times)
// rather than "not known".
const FACT_KEYS = {
    length: { field: 'duration', largestFirst: false, zeroIsValue: false },
    size: { field: 'file_size', largestFirst: false, zeroIsValue: false },
    file_date: { field: 'file_date', largestFirst: false, zeroIsValue: false },
    plays: { field: 'play_count', largestFirst: true, zeroIsValue: true },
    last_played: { field: 'last_played', largestFirst: true, zeroIsValue: false },
};

export const sortNeedsFacts = (key) => Object.hasOwn(FACT_KEYS, key ?? '');

const knownKeys = new Set(SORT_KEYS.map((entry) => entry.key));
export const isSortKey = (key) => knownKeys.has(key);

// Titles and paths by the locale's collation, with digits read as numbers:
// "clip 2" before "clip 10", and case and accents only break ties.
let collator = null;
let collatorLocale = null;
function collatorFor(locale) {
    if (!collator || collatorLocale !== locale) {
        collator = new Intl.Collator(locale || undefined, { numeric: true, sensitivity: 'variant' });
        collatorLocale = locale;
    }
    return collator;
}

function splitPath(path) {
    const text = String(path ?? '');
    const slash = text.lastIndexOf('/');
    return slash < 0 ? ['', text] : [text.slice(0, slash), text.slice(slash + 1)];
}

// A number from the seed and the clip's id, evenly spread: the same seed gives
// the same order on every start, and a clip added later finds its place
// without moving the others.
export function shuffleRank(seed, id) {
    let x = (Math.imul(Number(id) | 0, 0x9e3779b1) ^ (seed | 0)) >>> 0;
    x = Math.imul(x ^ (x >>> 16), 0x85ebca6b) >>> 0;
    x = Math.imul(x ^ (x >>> 13), 0xc2b2ae35) >>> 0;
    return (x ^ (x >>> 16)) >>> 0;
}

// Positions by a fact, those whose value is not known last, ties in list order.
function positionsByFact(list, { field, largestFirst, zeroIsValue }, direction, facts) {
    const values = list.map((clip) => {
        const value = factOf(facts, field, clip.id);
        return typeof value === 'number' && (zeroIsValue || value !== 0) ? value : null;
    });
    const sign = largestFirst ? -direction : direction;
    return list
        .map((_, index) => index)
        .sort((a, b) => {
            const x = values[a];
            const y = values[b];
            if (x === null || y === null) return (x === null) - (y === null) || a - b;
            return sign * (x - y) || a - b;
        });
}

// The positions of `list` in the order of `key`, ties in list order either way.
function sortedPositions(list, key, descending, seed, locale, facts) {
    const direction = descending ? -1 : 1;
    if (sortNeedsFacts(key)) return positionsByFact(list, FACT_KEYS[key], direction, facts);
    const positions = list.map((_, index) => index);
    const byPosition = (compare) => positions.sort((a, b) => direction * compare(a, b) || a - b);
    if (key === 'rating') {
        const ratings = list.map((clip) => Number(clip.quality_score) || 0);
        return byPosition((a, b) => ratings[a] - ratings[b]);
    }
    if (key === 'random') {
        const ranks = list.map((clip) => shuffleRank(seed, clip.id));
        return byPosition((a, b) => ranks[a] - ranks[b]);
    }
    const { compare } = collatorFor(locale);
    if (key === 'title') {
        const titles = list.map((clip) => String(clip.title || splitPath(clip.file_path)[1]));
        return byPosition((a, b) => compare(titles[a], titles[b]));
    }
    // 'path': by folder, then by file name within it. A library has far fewer
    // folders than clips: the folders are put in order once, and clips
    // compare their folders' places.
    const parts = list.map((clip) => splitPath(clip.file_path));
    // Folders the collation holds equal share a place.
    const folderPlace = new Map();
    let place = -1;
    let previous = null;
    for (const folder of [...new Set(parts.map(([name]) => name))].sort(compare)) {
        if (previous === null || compare(previous, folder) !== 0) place += 1;
        folderPlace.set(folder, place);
        previous = folder;
    }
    const folders = parts.map(([folder]) => folderPlace.get(folder));
    return byPosition((a, b) => folders[a] - folders[b] || compare(parts[a][1], parts[b][1]));
}

const madeOrders = new WeakMap();
// A sorted list's source in the library's order: sorting it again starts
// from there, so ties keep the library's order whatever came before.
const sources = new WeakMap();

// `list` sorted as `sort` says ({key, descending, seed}); the same array when
// the order is the library's own. `facts` are the clip facts the keys of
// lengths, sizes, dates and plays read (none: every such value not known).
// Never changes `list`.
export function sortClips(given, sort = DEFAULT_SORT, locale = undefined, facts = null) {
    const list = sources.get(given) ?? given;
    const key = isSortKey(sort?.key) ? sort.key : DEFAULT_SORT.key;
    if (key === 'added' && !sort?.descending) return list;
    if (key === 'added') return remember([...list].reverse(), list);
    const descending = Boolean(sort.descending);
    const variant = key === 'random' ? sort.seed : sortNeedsFacts(key) ? (facts?.version ?? 0) : '';
    const cacheKey = `${key}\u0000${descending}\u0000${variant}\u0000${locale ?? ''}`;
    let orders = madeOrders.get(list);
    if (!orders) madeOrders.set(list, (orders = new Map()));
    // Ratings change in the records themselves (a star clicked, a bulk
    // rating): an order by rating is kept only while they hold what it read.
    const ratings = key === 'rating' ? list.map((clip) => Number(clip.quality_score) || 0) : null;
    let made = orders.get(cacheKey);
    if (!made || (ratings && !ratings.every((rating, index) => rating === made.ratings[index]))) {
        made = { positions: sortedPositions(list, key, descending, sort.seed, locale, facts), ratings };
        orders.set(cacheKey, made);
    }
    const { positions } = made;
    return remember(
        positions.map((position) => list[position]),
        list,
    );
}

function remember(sorted, source) {
    sources.set(sorted, source);
    return sorted;
}
