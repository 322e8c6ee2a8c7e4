// The playlist's list by keyboard (playlist/listKeys.js): the focus row, kept
// by its clip so that a new order or filter keeps it, scrolled into view and
// drawn as it moves; Enter plays it, type-ahead jumps by title, Shift and
// Ctrl mark rows through the same events as Shift/Ctrl+click. The list has
// these keys while it has the focus by the keyboard (Tab, or opened by its
// key), and shows its ring then; a click in it gives the page its keys back,
// so that a person with the pointer keeps every shortcut key.
import { ref, watch } from 'vue';
import { TYPE_AHEAD_PAUSE_MS, listKeyOf, movedFocus, rangeClicksForMove, typeAhead } from '../playlist/listKeys.js';

// items(): the shown list, plain; currentIndex(): the current clip's row or -1;
// rows: bringRowIntoView, rowsPerPage, firstRowInView of useRowWindow;
// anyMarked(): whether some row is marked; play(record); select(record, kind).
export function usePlaylistKeys({ listRef, items, currentIndex, rows, anyMarked, play, select }) {
    const focusedId = ref(null);
    const ringShown = ref(false);
    let typed = null;
    let typingTimer = null;
    let pointerPressed = false;

    // The page's own keys, which hear a key first, read it on the list.
    watch(ringShown, (shown) => listRef.value?.toggleAttribute('data-keys', shown));

    function focusIndex() {
        const id = focusedId.value;
        return id === null ? -1 : items().findIndex((record) => record.id === id);
    }

    function focusRow(index) {
        const record = items()[index];
        if (!record) return;
        focusedId.value = record.id;
        listRef.value?.setAttribute('aria-activedescendant', `playlist-row-${index}`);
        rows.bringRowIntoView(index);
    }

    // Space goes on with a title being typed (the list element tells the
    // page's own keys, which hear the key first).
    function markTyping() {
        listRef.value?.setAttribute('data-typing', '');
        clearTimeout(typingTimer);
        typingTimer = setTimeout(() => listRef.value?.removeAttribute('data-typing'), TYPE_AHEAD_PAUSE_MS);
    }
    const typing = () => Boolean(typed) && performance.now() - typed.at <= TYPE_AHEAD_PAUSE_MS;

    function typeText(text) {
        const list = items();
        const answer = typeAhead({
            titleOf: (index) => list[index].title,
            count: list.length,
            from: focusIndex(),
            typed,
            text,
            now: performance.now(),
        });
        typed = answer.typed;
        markTyping();
        if (answer.index >= 0) focusRow(answer.index);
    }

    function move(key, mark, alone) {
        const list = items();
        const from = focusIndex();
        const to = movedFocus(key, from, list.length, rows.rowsPerPage());
        if (to < 0) return;
        focusRow(to);
        if (alone) return;
        if (mark === 'range') {
            for (const index of rangeClicksForMove(from, to, anyMarked())) select(list[index], 'range');
        }
    }

    function onListKeyDown(event) {
        const intent = ringShown.value ? listKeyOf(event, typing()) : null;
        if (!intent) return;
        event.preventDefault();
        event.stopPropagation();
        const record = items()[focusIndex()];
        if (intent.kind === 'move') move(intent.key, intent.mark, intent.alone);
        else if (intent.kind === 'type') typeText(intent.text);
        else if (!record) focusRow(movedFocus('Home', -1, items().length));
        else if (intent.kind === 'play') play(record);
        else select(record, intent.how);
    }

    // Text an input method composed arrives as one piece.
    function onCompositionEnd(event) {
        if (event.data) typeText(event.data);
    }

    // A press that focuses the list is followed by its focus event.
    function onListPointerDown() {
        pointerPressed = document.activeElement !== listRef.value;
        ringShown.value = false;
    }

    // The list taken by the keyboard shows its focus row: the one it had,
    // else the current clip's, else the first in view.
    function onListFocus() {
        ringShown.value = !pointerPressed;
        pointerPressed = false;
        if (focusIndex() >= 0) return;
        const current = currentIndex();
        const index = current >= 0 ? current : rows.firstRowInView();
        if (index >= 0) focusRow(index);
    }

    function onListBlur() {
        ringShown.value = false;
    }

    // A row chosen by the pointer becomes the focus row too.
    function followPointer(record) {
        focusedId.value = record.id;
    }

    function focusList() {
        listRef.value?.focus({ preventScroll: true });
    }

    return {
        focusedId,
        ringShown,
        listAttributes: { tabindex: 0, role: 'listbox', 'aria-multiselectable': 'true' },
        listEvents: {
            keydown: onListKeyDown,
            compositionend: onCompositionEnd,
            pointerdown: onListPointerDown,
            focus: onListFocus,
            blur: onListBlur,
        },
        rowAttributes: (index, marked) => ({ id: `playlist-row-${index}`, role: 'option', 'aria-selected': marked }),
        followPointer,
        focusList,
    };
}
