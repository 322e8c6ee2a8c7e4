// The clips marked in the playlist panel for an action on many at once.
// A plain click plays a row and leaves the marks alone; Ctrl+click marks or
// unmarks one row; Shift+click marks every row from the last marked one to
// the clicked one; Ctrl+A marks every row of the shown list (the filtered
// and searched play list). The marks are a set of clip ids, replaced as a
// whole on every change, so that the panel redraws once however many rows
// change.
import { computed, shallowRef } from 'vue';

// What a click on a row means, from the keys held.
export function clickKind(event) {
    if (event?.shiftKey) return 'range';
    if (event?.ctrlKey || event?.metaKey) return 'toggle';
    return 'play';
}

// rows(): the shown list as plain records.
export function usePlaylistSelection({ rows }) {
    const selectedIds = shallowRef(new Set());
    const selectedCount = computed(() => selectedIds.value.size);
    let anchorId = null;

    const isSelected = (id) => selectedIds.value.has(id);

    function toggle(video) {
        const next = new Set(selectedIds.value);
        if (next.has(video.id)) next.delete(video.id);
        else next.add(video.id);
        selectedIds.value = next;
        anchorId = video.id;
    }

    // Without a marked row still in the list, a Shift+click marks the one row.
    function selectRange(video) {
        const list = rows();
        const to = list.findIndex((record) => record.id === video.id);
        const from = anchorId === null ? -1 : list.findIndex((record) => record.id === anchorId);
        if (to < 0) return;
        const next = new Set(selectedIds.value);
        const [first, last] = from < 0 ? [to, to] : [Math.min(from, to), Math.max(from, to)];
        for (let index = first; index <= last; index += 1) next.add(list[index].id);
        selectedIds.value = next;
        if (from < 0) anchorId = video.id;
    }

    function selectAll() {
        selectedIds.value = new Set(rows().map((record) => record.id));
    }

    function clearSelection() {
        selectedIds.value = new Set();
        anchorId = null;
    }

    // A Ctrl+click ('toggle') or Shift+click ('range') on a row.
    function clickRow(video, kind) {
        if (kind === 'toggle') toggle(video);
        else if (kind === 'range') selectRange(video);
    }

    // The marked clips in the order of the shown list.
    function selectedVideos() {
        const ids = selectedIds.value;
        return rows().filter((record) => ids.has(record.id));
    }

    // Rows that left the list (another filter, a search, the Trash) lose their mark.
    function keepShownOnly() {
        // Nothing marked: a new order or a new list of 100,000 rows costs nothing here.
        if (selectedIds.value.size === 0 && anchorId === null) return;
        const shown = new Set(rows().map((record) => record.id));
        const kept = [...selectedIds.value].filter((id) => shown.has(id));
        if (kept.length !== selectedIds.value.size) selectedIds.value = new Set(kept);
        if (anchorId !== null && !shown.has(anchorId)) anchorId = null;
    }

    return {
        selectedIds,
        selectedCount,
        isSelected,
        clickRow,
        selectAll,
        clearSelection,
        selectedVideos,
        keepShownOnly,
    };
}
