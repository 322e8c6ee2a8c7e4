// The order the play list is sorted in: {key, descending, seed}. The choice
// lives in the settings file; it is read once per page and then kept here.
import { ref } from 'vue';
import { GetPlaylistSort, SavePlaylistSort } from '../api/appService.js';
import { DEFAULT_SORT, isSortKey } from '../playlist/sortOrder.js';

export const playlistSort = ref(DEFAULT_SORT);
let loading = null;
// A choice made while the stored one was on its way wins over it.
let chosenHere = false;

export function loadPlaylistSort() {
    if (!loading) {
        loading = Promise.resolve()
            .then(() => GetPlaylistSort())
            .then((stored) => {
                if (!chosenHere && isSortKey(stored?.key)) {
                    const sort = {
                        key: stored.key,
                        descending: Boolean(stored.descending),
                        seed: Number(stored.seed) || 0,
                    };
                    const current = playlistSort.value;
                    // The same order again is no change to the lists that show it.
                    const same = ['key', 'descending', 'seed'].every((part) => sort[part] === current[part]);
                    if (!same) playlistSort.value = sort;
                }
            })
            .catch((error) => {
                loading = null;
                console.error('Failed to read playlist sort:', error);
            });
    }
    return loading;
}

// A new shuffle for each time "random" is chosen; kept until it is chosen again.
const newSeed = () => globalThis.crypto.getRandomValues(new Uint32Array(1))[0] & 0x7fffffff;

// Sorts by `key`, keeping the direction; a failed save is logged and the
// order stays for this run.
export function chooseSortKey(key) {
    const seed = key === 'random' ? newSeed() : playlistSort.value.seed;
    return saveSort({ ...playlistSort.value, key, seed });
}

export function toggleSortDirection() {
    return saveSort({ ...playlistSort.value, descending: !playlistSort.value.descending });
}

// A saved view's order; an order this version does not know leaves the
// current one. Returns the order now chosen.
export function applySort(sort) {
    if (!isSortKey(sort?.key)) return playlistSort.value;
    const next = { key: sort.key, descending: Boolean(sort.descending), seed: Number(sort.seed) || 0 };
    const current = playlistSort.value;
    if (['key', 'descending', 'seed'].every((part) => next[part] === current[part])) return current;
    saveSort(next);
    return next;
}

async function saveSort(sort) {
    chosenHere = true;
    playlistSort.value = sort;
    try {
        await SavePlaylistSort(sort.key, sort.descending, sort.seed);
    } catch (error) {
        console.error('Failed to save playlist sort:', error);
    }
}

// For tests: forget what was read and chosen.
export function resetPlaylistSort() {
    playlistSort.value = DEFAULT_SORT;
    loading = null;
    chosenHere = false;
}
