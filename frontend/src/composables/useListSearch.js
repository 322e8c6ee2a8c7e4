// The playlist's search field: narrows the list of the filter (or the whole
// library) by title or path. A narrowed list is handed to `report`, and it
// comes back from the root view as the panel's list; `isOwnAnswer` tells that
// list from a new one to narrow.
import { onBeforeUnmount, ref, watch } from 'vue';
import { SearchIndex } from '../playlist/titleSearch.js';

// Folding a long list for the search takes more than a frame: it is done in
// slices while the window is idle, so that the first keystroke need not wait,
// and only once the frame that draws the new list has begun, so that the
// list is painted first.
const INDEXING_SLICE_MS = 8;

export function useListSearch({ initialList, shownList, report }) {
    const searchText = ref('');
    // The list the search narrows, and the last list the search reported.
    let searchIndex = null;
    let lastReported = null;
    let indexingFrame = null;
    let indexingTimer = null;

    function stopIndexing() {
        cancelAnimationFrame(indexingFrame);
        clearTimeout(indexingTimer);
    }

    function searchWithin(list) {
        searchIndex = new SearchIndex(list);
        stopIndexing();
        const index = searchIndex;
        const foldSlice = () => {
            if (index === searchIndex && !index.prepareSome(INDEXING_SLICE_MS)) {
                indexingTimer = setTimeout(foldSlice, 0);
            }
        };
        indexingFrame = requestAnimationFrame(() => {
            indexingTimer = setTimeout(foldSlice, 0);
        });
    }
    searchWithin(initialList);

    // The shown and searched lists from before rows were taken out, for
    // their undo.
    let beforeRemoval = null;

    function reportNarrowed(list) {
        lastReported = list;
        beforeRemoval = null;
        report(list);
    }

    // A new list to search (a filter's answer): reported narrowed by the text.
    function narrowList(list) {
        searchWithin(list);
        reportNarrowed(searchIndex.narrow(searchText.value));
    }

    // A list the root view loaded itself (the whole library after a save)
    // becomes the list to search, and a search under way narrows it at once.
    // Returns whether it reported a narrowed list in its place.
    function takeShownList(list) {
        if (list === lastReported || list === searchIndex.list) return false;
        if (searchText.value.trim() && lastReported && takeRemoval(list)) return false;
        searchWithin(list);
        if (!searchText.value.trim()) return false;
        reportNarrowed(searchIndex.narrow(searchText.value));
        return true;
    }

    // Rows the root view took out of a searched list (the Trash) leave the
    // list the search narrows too, or the rest of it would be lost when the
    // search is cleared; the list from before coming back (their undo)
    // brings the searched list from before. Returns whether it was either.
    function takeRemoval(list) {
        if (beforeRemoval?.shown === list) {
            searchWithin(beforeRemoval.searched);
            lastReported = list;
            beforeRemoval = null;
            return true;
        }
        const reported = new Set(lastReported);
        if (list.length >= lastReported.length || !list.every((record) => reported.has(record))) return false;
        const kept = new Set(list);
        const removed = new Set(lastReported.filter((record) => !kept.has(record)));
        const searched = searchIndex.list;
        searchWithin(searched.filter((record) => !removed.has(record)));
        beforeRemoval = { shown: lastReported, searched };
        lastReported = list;
        return true;
    }

    // A text set together with a new list to search (a saved view's) is
    // narrowed only when that list comes.
    let setWithList = null;
    function setSearchText(text) {
        if (text === searchText.value) return;
        setWithList = text;
        searchText.value = text;
    }

    // Each change of the text narrows at once; an input method composing a word
    // changes the text only when the word is taken.
    watch(searchText, (text) => {
        if (text === setWithList) {
            setWithList = null;
            return;
        }
        setWithList = null;
        const narrowed = searchIndex.narrow(text);
        if (narrowed !== shownList()) reportNarrowed(narrowed);
    });

    onBeforeUnmount(stopIndexing);

    // The list the search narrows: the filter's answer, or the whole library.
    const searchedList = () => searchIndex.list;

    return { searchText, setSearchText, narrowList, takeShownList, searchedList };
}
