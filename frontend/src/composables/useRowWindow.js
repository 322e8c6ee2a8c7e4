// A long list of which only the rows in view are drawn, so a library of many
// thousands of clips opens and refilters without stalling the window. Rows
// take their real heights once drawn (each drawn row carries its index in
// `data-index` and the class `rowClass`); the spacers above and below stand
// in for the rest.
import { computed, nextTick, onBeforeUnmount, onMounted, onUpdated, ref } from 'vue';
import { RowHeights, visibleRange } from '../playlist/rowWindow.js';

const OVERSCAN_ROWS = 8;
// Before the list has a size of its own (first frame), draw as if it were this tall.
const FALLBACK_VIEWPORT = 800;

// items() answers the plain array of the list; currentIndex() the position
// of the row to keep in the middle, or -1.
export function useRowWindow({ listRef, items, rowClass, estimatedRowHeight, currentIndex }) {
    let rowHeights = new RowHeights(items().length, estimatedRowHeight());
    const layoutVersion = ref(0);
    const scrollTop = ref(0);
    const viewportHeight = ref(0);

    const range = computed(() => {
        void layoutVersion.value;
        const height = viewportHeight.value || FALLBACK_VIEWPORT;
        return visibleRange(rowHeights, scrollTop.value, height, OVERSCAN_ROWS);
    });
    const visibleRows = computed(() => {
        const { start, end } = range.value;
        return items()
            .slice(start, end)
            .map((video, offset) => ({ index: start + offset, video }));
    });
    const spacerAbove = computed(() => {
        void layoutVersion.value;
        return rowHeights.offsetOf(range.value.start);
    });
    const spacerBelow = computed(() => {
        void layoutVersion.value;
        return rowHeights.total - rowHeights.offsetOf(range.value.end);
    });

    function onListScroll() {
        scrollTop.value = listRef.value.scrollTop;
    }

    function measureViewport() {
        if (listRef.value) {
            viewportHeight.value = listRef.value.clientHeight;
        }
    }

    // Takes the drawn rows' real heights; returns whether any differed from what was assumed.
    function measureRows() {
        if (!listRef.value) {
            return false;
        }
        let changed = false;
        for (const row of listRef.value.querySelectorAll(`.${rowClass}`)) {
            changed = rowHeights.setHeight(Number(row.dataset.index), row.offsetHeight) || changed;
        }
        if (changed) {
            layoutVersion.value += 1;
        }
        return changed;
    }

    const listPaddingTop = () => parseFloat(getComputedStyle(listRef.value).paddingTop) || 0;

    // Puts the current row at the middle of the list, if the list holds it.
    async function scrollCurrentRowToCentre({ elseToTop = false } = {}) {
        await nextTick();
        const index = currentIndex();
        if (!listRef.value) {
            return;
        }
        if (index < 0) {
            // A new list without the current clip starts at its first row.
            if (elseToTop) {
                listRef.value.scrollTop = 0;
            }
            scrollTop.value = listRef.value.scrollTop;
            return;
        }
        // Rows near the target take their real heights as they are drawn, which may
        // move it a little: settle in a few passes.
        for (let pass = 0; pass < 4; pass += 1) {
            measureViewport();
            const list = listRef.value;
            const middle = listPaddingTop() + rowHeights.offsetOf(index) + rowHeights.heightOf(index) / 2;
            const target = Math.max(0, middle - list.clientHeight / 2);
            list.scrollTop = target;
            scrollTop.value = list.scrollTop;
            await nextTick();
            if (!measureRows()) {
                break;
            }
        }
    }

    // The part of the list's box that the action bar over its foot leaves.
    const seenHeight = () =>
        listRef.value.clientHeight -
        (parseFloat(getComputedStyle(listRef.value).getPropertyValue('--tv-selection-bar-height')) || 0);

    // Scrolls the least that shows the row whole (drawn, should it not be),
    // for a focus row moved by the keyboard.
    async function bringRowIntoView(index) {
        for (let pass = 0; pass < 4 && listRef.value && index >= 0; pass += 1) {
            measureViewport();
            const list = listRef.value;
            const top = listPaddingTop() + rowHeights.offsetOf(index);
            const bottom = top + rowHeights.heightOf(index);
            if (top < list.scrollTop) list.scrollTop = Math.max(0, top - listPaddingTop());
            else if (bottom > list.scrollTop + seenHeight()) list.scrollTop = Math.ceil(bottom - seenHeight());
            scrollTop.value = list.scrollTop;
            await nextTick();
            if (!measureRows()) break;
        }
    }

    // How many rows a page of the list holds, for Page Up and Page Down.
    function rowsPerPage() {
        if (!listRef.value) return 1;
        return Math.max(1, Math.floor(seenHeight() / rowHeights.unmeasuredHeight) - 1);
    }

    // The first row whose top is in view.
    function firstRowInView() {
        if (!listRef.value || rowHeights.count === 0) return -1;
        const y = Math.max(0, listRef.value.scrollTop - listPaddingTop());
        const index = rowHeights.indexAt(y);
        return rowHeights.offsetOf(index) < y && index + 1 < rowHeights.count ? index + 1 : index;
    }

    // A new list, or rows of another height: lays the list out afresh around
    // the current row. Without a height, rows are taken to be as tall as those
    // seen so far, so that drawing them does not move the rows a second time.
    function relayout(rowHeight = rowHeights.unmeasuredHeight) {
        rowHeights = new RowHeights(items().length, rowHeight);
        layoutVersion.value += 1;
        scrollCurrentRowToCentre({ elseToTop: true });
    }

    // The same list with some rows changed (the library changed under it):
    // laid out afresh where it is scrolled to.
    function relayoutInPlace() {
        rowHeights = new RowHeights(items().length, rowHeights.unmeasuredHeight);
        layoutVersion.value += 1;
    }

    // Drawn rows can change height with no new drawing: a font that arrives
    // late, a narrower list. The box of the drawn rows then changes size, and
    // they are measured again.
    let rowsObserver = null;
    let observedRows = null;
    function watchDrawnRows() {
        const drawn = listRef.value?.querySelector(`.${rowClass}`)?.parentElement ?? null;
        if (!rowsObserver || drawn === observedRows) {
            return;
        }
        if (observedRows) {
            rowsObserver.unobserve(observedRows);
        }
        observedRows = drawn;
        if (drawn) {
            rowsObserver.observe(drawn);
        }
    }

    onUpdated(() => {
        measureRows();
        watchDrawnRows();
    });

    let resizeObserver = null;

    onMounted(() => {
        measureViewport();
        if (typeof ResizeObserver === 'function') {
            resizeObserver = new ResizeObserver(measureViewport);
            resizeObserver.observe(listRef.value);
            rowsObserver = new ResizeObserver(() => measureRows());
            watchDrawnRows();
        }
        measureRows();
        scrollCurrentRowToCentre();
    });

    onBeforeUnmount(() => {
        resizeObserver?.disconnect();
        rowsObserver?.disconnect();
    });

    return {
        visibleRows,
        spacerAbove,
        spacerBelow,
        onListScroll,
        relayout,
        relayoutInPlace,
        bringRowIntoView,
        rowsPerPage,
        firstRowInView,
    };
}
