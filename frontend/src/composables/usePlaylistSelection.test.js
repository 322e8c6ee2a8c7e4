import { describe, expect, it } from 'vitest';
import { clickKind, usePlaylistSelection } from './usePlaylistSelection.js';

const clip = (id) => ({ id, title: `clip ${id}` });
const library = [1, 2, 3, 4, 5, 6].map(clip);

// Runs steps over a shown list; each step is [what, clip id or list].
function run(steps, shown = library) {
    let rows = shown;
    const selection = usePlaylistSelection({ rows: () => rows });
    const byId = (id) => library.find((record) => record.id === id);
    for (const [what, arg] of steps) {
        if (what === 'ctrl') selection.clickRow(byId(arg), 'toggle');
        else if (what === 'shift') selection.clickRow(byId(arg), 'range');
        else if (what === 'all') selection.selectAll();
        else if (what === 'clear') selection.clearSelection();
        else if (what === 'show') {
            rows = arg.map(byId);
            selection.keepShownOnly();
        }
    }
    return selection;
}

describe('which click marks rows', () => {
    it.each([
        ['plain', {}, 'play'],
        ['Ctrl', { ctrlKey: true }, 'toggle'],
        ['logo key', { metaKey: true }, 'toggle'],
        ['Shift', { shiftKey: true }, 'range'],
        ['Ctrl+Shift', { ctrlKey: true, shiftKey: true }, 'range'],
    ])('%s click: %s', (_name, event, kind) => {
        expect(clickKind(event)).toBe(kind);
    });
});

describe('the marks', () => {
    it.each([
        ['Ctrl+click marks one row', [['ctrl', 2]], [2]],
        ['Ctrl+click again unmarks it', [['ctrl', 2], ['ctrl', 2]], []],
        ['Ctrl+click on three rows', [['ctrl', 1], ['ctrl', 3], ['ctrl', 5]], [1, 3, 5]],
        ['Shift+click marks from the last marked row down', [['ctrl', 2], ['shift', 5]], [2, 3, 4, 5]],
        ['Shift+click marks from the last marked row up', [['ctrl', 5], ['shift', 2]], [2, 3, 4, 5]],
        ['Shift+click adds to earlier marks', [['ctrl', 1], ['ctrl', 4], ['shift', 6]], [1, 4, 5, 6]],
        ['Shift+click with nothing marked marks the one row', [['shift', 3]], [3]],
        ['Ctrl+A marks every row', [['all']], [1, 2, 3, 4, 5, 6]],
        ['clearing leaves none, and a later Shift+click starts anew', [['ctrl', 2], ['clear'], ['shift', 4]], [4]],
        ['Ctrl+A over a filtered list marks its rows only', [['show', [2, 4, 6]], ['all']], [2, 4, 6]],
        ['Shift+click over a searched list spans its rows only', [['show', [1, 3, 5, 6]], ['ctrl', 1], ['shift', 5]], [1, 3, 5]],
        ['rows that leave the list lose their marks', [['all'], ['show', [2, 3]]], [2, 3]],
        ['a mark that left the list is no anchor', [['ctrl', 1], ['show', [3, 4, 5]], ['shift', 4]], [4]],
    ])('%s', (_name, steps, expected) => {
        const selection = run(steps);
        expect([...selection.selectedIds.value].sort()).toEqual(expected);
        expect(selection.selectedCount.value).toBe(expected.length);
        expect(selection.selectedVideos().map((record) => record.id)).toEqual(
            expected.filter((id) => selection.isSelected(id)),
        );
    });

    it('replaces the set on every change, so that the rows redraw once', () => {
        const selection = run([]);
        const before = selection.selectedIds.value;
        selection.selectAll();
        expect(selection.selectedIds.value).not.toBe(before);
    });
});
