import { describe, expect, it } from 'vitest';
import { TYPE_AHEAD_PAUSE_MS, listKeyOf, movedFocus, rangeClicksForMove, typeAhead } from './listKeys.js';
import { ref } from 'vue';
import { usePlaylistSelection } from '../composables/usePlaylistSelection.js';
import { usePlaylistKeys } from '../composables/usePlaylistKeys.js';

describe('the focus row moves', () => {
    // 10 rows, 4 to a page.
    it.each([
        ['Down from the first row', 'ArrowDown', 0, 1],
        ['Down at the last row stays', 'ArrowDown', 9, 9],
        ['Up at the first row stays', 'ArrowUp', 0, 0],
        ['Up', 'ArrowUp', 5, 4],
        ['Page Down', 'PageDown', 2, 6],
        ['Page Down past the end stops at the last row', 'PageDown', 8, 9],
        ['Page Up past the start stops at the first row', 'PageUp', 2, 0],
        ['Home', 'Home', 7, 0],
        ['End', 'End', 3, 9],
        ['Down with no focus row yet starts at the first', 'ArrowDown', -1, 0],
        ['Up with no focus row yet starts at the first', 'ArrowUp', -1, 0],
        ['End with no focus row yet', 'End', -1, 9],
        ['a focus row past a list that shrank starts again at the first', 'ArrowUp', 15, 0],
    ])('%s', (_name, key, from, to) => {
        expect(movedFocus(key, from, 10, 4)).toBe(to);
    });

    it('goes nowhere in an empty list', () => {
        expect(movedFocus('ArrowDown', -1, 0, 4)).toBe(-1);
    });
});

describe('what a key in the list asks for', () => {
    it.each([
        ['Down', { key: 'ArrowDown' }, { kind: 'move', key: 'ArrowDown', mark: null, alone: false }],
        [
            'Shift+Down',
            { key: 'ArrowDown', shiftKey: true },
            { kind: 'move', key: 'ArrowDown', mark: 'range', alone: false },
        ],
        ['Ctrl+End moves alone', { key: 'End', ctrlKey: true }, { kind: 'move', key: 'End', mark: null, alone: true }],
        ['Enter plays', { key: 'Enter' }, { kind: 'play' }],
        ['Shift+Enter as Shift+click', { key: 'Enter', shiftKey: true }, { kind: 'mark', how: 'range' }],
        ['Ctrl+Enter as Ctrl+click', { key: 'Enter', ctrlKey: true }, { kind: 'mark', how: 'toggle' }],
        ['Ctrl+Space as Ctrl+click', { key: ' ', ctrlKey: true }, { kind: 'mark', how: 'toggle' }],
        ['a letter', { key: 'k' }, { kind: 'type', text: 'k' }],
        ["L first is the panel's own key, which closes it", { key: 'l' }, null],
        ['a capital', { key: 'B', shiftKey: true }, { kind: 'type', text: 'B' }],
        ['a digit', { key: '4' }, { kind: 'type', text: '4' }],
        ['a CJK character', { key: '東' }, { kind: 'type', text: '東' }],
        ['composed text', { key: '東京' }, { kind: 'type', text: '東京' }],
        ['Space with nothing typed is the player’s', { key: ' ' }, null],
        ['a key still being composed', { key: 'Process', isComposing: true }, null],
        ['a named key', { key: 'Delete' }, null],
        ['Tab', { key: 'Tab' }, null],
        ['Escape', { key: 'Escape' }, null],
        ['Ctrl+A is the page’s', { key: 'a', ctrlKey: true }, null],
        ['Alt+1 is the page’s', { key: '1', altKey: true }, null],
    ])('%s', (_name, event, intent) => {
        expect(listKeyOf(event, false)).toEqual(intent);
    });

    it.each([' ', 'l', 'L'])('"%s" goes on with a title being typed', (key) => {
        expect(listKeyOf({ key }, true)).toEqual({ kind: 'type', text: key });
    });
});

describe('type-ahead', () => {
    const titles = [
        'apple',
        'Avocado',
        'banana',
        'Blueberry',
        '東京の夜',
        '東北の旅',
        '大阪',
        'ｃｈｅｒｒｙ',
        'b side',
    ];
    // Types each piece at the given time (ms), from the focus row `from`;
    // answers the row focused after each.
    function typeAll(from, pieces) {
        let typed = null;
        let focus = from;
        return pieces.map(([text, now]) => {
            const answer = typeAhead({
                titleOf: (i) => titles[i],
                count: titles.length,
                from: focus,
                typed,
                text,
                now,
            });
            typed = answer.typed;
            if (answer.index >= 0) focus = answer.index;
            return focus;
        });
    }

    it.each([
        ['a letter goes to the first title with it', -1, [['a', 0]], [0]],
        ['in either case', -1, [['A', 0]], [0]],
        ['to the next one after the focus row', 0, [['a', 0]], [1]],
        ['round the end', 3, [['a', 0]], [0]],
        [
            'more letters narrow the same title',
            -1,
            [
                ['b', 0],
                ['l', 100],
            ],
            [2, 3],
        ],
        [
            'the focus row stays while it still matches',
            2,
            [
                ['b', 0],
                ['a', 100],
            ],
            [3, 2],
        ],
        [
            'the same letter again steps through its titles',
            -1,
            [
                ['b', 0],
                ['b', 100],
                ['b', 200],
                ['b', 300],
            ],
            [2, 3, 8, 2],
        ],
        [
            'after a pause "l" is a prefix of its own, which no title has',
            -1,
            [
                ['b', 0],
                ['l', 100 + TYPE_AHEAD_PAUSE_MS + 1],
            ],
            [2, 2],
        ],
        [
            'after a pause the prefix is the new letter alone',
            -1,
            [
                ['b', 0],
                ['a', 2 * TYPE_AHEAD_PAUSE_MS],
            ],
            [2, 0],
        ],
        [
            'a space within a title',
            -1,
            [
                ['b', 0],
                [' ', 100],
            ],
            [2, 8],
        ],
        ['no title matches: the focus stays', 1, [['z', 0]], [1]],
        ['a CJK character', -1, [['東', 0]], [4]],
        [
            'CJK characters typed one by one',
            -1,
            [
                ['東', 0],
                ['北', 100],
            ],
            [4, 5],
        ],
        ['CJK text composed at once', -1, [['東北', 0]], [5]],
        [
            'the same CJK character again steps on',
            -1,
            [
                ['東', 0],
                ['東', 100],
            ],
            [4, 5],
        ],
        ['another CJK title', 4, [['大', 0]], [6]],
        ['full-width Latin letters as plain ones', -1, [['c', 0]], [7]],
        [
            'plain letters find a full-width title and back',
            -1,
            [
                ['ｃ', 0],
                ['h', 100],
            ],
            [7, 7],
        ],
    ])('%s', (_name, from, pieces, focused) => {
        expect(typeAll(from, pieces)).toEqual(focused);
    });

    it('finds nothing in an empty list', () => {
        expect(typeAhead({ titleOf: () => '', count: 0, from: -1, typed: null, text: 'a', now: 0 }).index).toBe(-1);
    });
});

describe('Shift and Ctrl with the keys mark rows as Shift/Ctrl+click do', () => {
    const rows = Array.from({ length: 10 }, (_, index) => ({ id: index + 1, title: `clip ${index}` }));
    // Presses keys in the list, with the selection the root view keeps; answers
    // the marked rows' positions and the focus row's.
    function press(start, keys) {
        const selection = usePlaylistSelection({ rows: () => rows });
        const listKeys = usePlaylistKeys({
            listRef: ref(null),
            items: () => rows,
            currentIndex: () => -1,
            rows: { bringRowIntoView: () => {}, rowsPerPage: () => 4, firstRowInView: () => 0 },
            anyMarked: () => selection.selectedCount.value > 0,
            play: () => {},
            select: selection.clickRow,
        });
        listKeys.followPointer(rows[start]);
        listKeys.listEvents.focus();
        for (const key of keys) listKeys.listEvents.keydown({ ...key, preventDefault() {}, stopPropagation() {} });
        const marked = rows.flatMap((row, index) => (selection.isSelected(row.id) ? [index] : []));
        return { marked, focus: rows.findIndex((row) => row.id === listKeys.focusedId.value) };
    }
    const down = { key: 'ArrowDown' };
    const shiftDown = { key: 'ArrowDown', shiftKey: true };
    const shiftUp = { key: 'ArrowUp', shiftKey: true };
    const ctrlDown = { key: 'ArrowDown', ctrlKey: true };
    const ctrlSpace = { key: ' ', ctrlKey: true };

    it.each([
        ['Shift+Down twice marks three rows', 4, [shiftDown, shiftDown], [4, 5, 6], 6],
        ['Shift+Up marks upwards', 4, [shiftUp, shiftUp], [2, 3, 4], 2],
        ['Shift+Page Down marks a page', 0, [{ key: 'PageDown', shiftKey: true }], [0, 1, 2, 3, 4], 4],
        ['Shift+End marks to the end', 7, [{ key: 'End', shiftKey: true }], [7, 8, 9], 9],
        ['Shift+Down at the last row marks it alone', 9, [shiftDown], [9], 9],
        ['a plain move marks nothing', 2, [down, down], [], 4],
        ['Ctrl moves the focus alone; Ctrl+Space marks there', 1, [ctrlDown, ctrlDown, ctrlSpace], [3], 3],
        ['Ctrl+Space twice unmarks', 1, [ctrlSpace, ctrlSpace], [], 1],
        ['two rows marked apart with Ctrl', 1, [ctrlSpace, ctrlDown, ctrlDown, ctrlSpace], [1, 3], 3],
        [
            'Shift+Down after a Ctrl mark goes on from that mark',
            1,
            [ctrlSpace, ctrlDown, ctrlDown, shiftDown],
            [1, 2, 3, 4],
            4,
        ],
        [
            'Shift+Enter marks from the last mark to the focus row',
            1,
            [ctrlSpace, down, down, { key: 'Enter', shiftKey: true }],
            [1, 2, 3],
            3,
        ],
    ])('%s', (_name, start, keys, marked, focus) => {
        expect(press(start, keys)).toEqual({ marked, focus });
    });
});
