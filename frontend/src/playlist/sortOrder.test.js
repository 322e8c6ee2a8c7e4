import { describe, expect, it } from 'vitest';
import { DEFAULT_SORT, SORT_KEYS, shuffleRank, sortClips } from './sortOrder.js';
import { makeClipFacts } from './clipFacts.js';

const clip = (id, title, file_path = `${title}.mp4`, quality_score = 0) => ({ id, title, file_path, quality_score });
const titles = (list) => list.map((c) => c.title);
const ids = (list) => list.map((c) => c.id);

describe('sortClips', () => {
    const library = [
        clip(1, 'clip 10', 'b/clip 10.mp4', 3),
        clip(2, 'Clip 2', 'a/Clip 2.mp4', 5),
        clip(3, 'élan', 'a/élan.mp4', 0),
        clip(4, 'clip 2', 'b/clip 2.mp4', 3),
        clip(5, 'Zebra', 'Zebra.mp4', 5),
        clip(6, '', 'a/sub/alpha.mp4', 1),
    ];

    it.each([
        ['added', false, [1, 2, 3, 4, 5, 6]],
        ['added', true, [6, 5, 4, 3, 2, 1]],
        // Numbers inside titles by value, case and accents only as tie-breaks,
        // a clip without a title by its file name.
        ['title', false, [6, 4, 2, 1, 3, 5]],
        ['title', true, [5, 3, 1, 2, 4, 6]],
        ['path', true, [1, 4, 6, 3, 2, 5]],
        // The top folder first (empty), then by folder and name in it.
        ['path', false, [5, 2, 3, 6, 4, 1]],
        // Equal ratings keep the library's order, also when descending.
        ['rating', false, [3, 6, 1, 4, 2, 5]],
        ['rating', true, [2, 5, 1, 4, 6, 3]],
    ])('by %s, descending %s', (key, descending, expected) => {
        expect(ids(sortClips(library, { key, descending, seed: 0 }, 'en'))).toEqual(expected);
    });

    it('takes folders the collation holds equal as one folder, ordering their clips by name', () => {
        // The same folder name written composed and decomposed, as file systems may store it.
        const folders = [
            clip(1, 'b', 'caf\u00e9/b.mp4'),
            clip(2, 'a', 'cafe\u0301/a.mp4'),
            clip(3, 'c', 'cafe\u0301/c.mp4'),
            clip(4, 'z', 'bar/z.mp4'),
        ];
        expect(ids(sortClips(folders, { key: 'path', descending: false, seed: 0 }, 'en'))).toEqual([4, 2, 1, 3]);
    });

    it('keeps the given list and gives it back as it is in the library order', () => {
        const copy = [...library];
        expect(sortClips(library, DEFAULT_SORT)).toBe(library);
        sortClips(library, { key: 'title', descending: true, seed: 0 }, 'en');
        expect(library).toEqual(copy);
    });

    it.each([false, true])('sorts by rating anew after a rating changed in its record (descending %s)', (descending) => {
        const list = library.map((record) => ({ ...record }));
        const sort = { key: 'rating', descending, seed: 0 };
        sortClips(list, sort, 'en');
        list[2].quality_score = 4;
        expect(ids(sortClips(list, sort, 'en'))).toEqual(descending ? [2, 5, 3, 1, 4, 6] : [6, 1, 4, 3, 2, 5]);
    });

    it('reads an unknown key as the library order', () => {
        expect(sortClips(library, { key: 'colour', descending: false, seed: 0 })).toBe(library);
        expect(sortClips(library, null)).toBe(library);
    });

    it('shuffles the same way for the same seed, places new clips without moving the others', () => {
        const many = Array.from({ length: 200 }, (_, i) => clip(i + 1, `c${i}`));
        const once = ids(sortClips(many, { key: 'random', descending: false, seed: 77 }));
        expect(ids(sortClips([...many], { key: 'random', descending: false, seed: 77 }))).toEqual(once);
        expect(once).not.toEqual(ids(many));
        expect(ids(sortClips(many, { key: 'random', descending: false, seed: 78 }))).not.toEqual(once);
        const grown = ids(sortClips([...many, clip(999, 'new')], { key: 'random', descending: false, seed: 77 }));
        expect(grown.filter((id) => id !== 999)).toEqual(once);
    });

    it('spreads shuffle ranks over the whole range', () => {
        const ranks = Array.from({ length: 1000 }, (_, i) => shuffleRank(5, i));
        expect(new Set(ranks).size).toBe(1000);
        expect(Math.min(...ranks)).toBeLessThan(2 ** 32 / 50);
        expect(Math.max(...ranks)).toBeGreaterThan(2 ** 32 - 2 ** 32 / 50);
    });
});

describe('sortClips by the clip facts', () => {
    const library = [1, 2, 3, 4, 5, 6, 7].map((id) => clip(id, `c${id}`));
    // Clip 7 came after the facts were read: nothing is known of it.
    const facts = makeClipFacts({
        id: [1, 2, 3, 4, 5, 6],
        duration: [90, 0, 30, 90, 5, 0],
        file_size: [500, 20, 0, 20, 7000000000, 300],
        file_date: [1700000000, 1600000000, 0, 1700000000, 1500000000, 1800000000],
        play_count: [2, 0, 5, 2, 0, 1],
        last_played: [1700000500, 0, 1700000900, 1700000500, 0, 1700000100],
    });

    it.each([
        // Unknown lengths (0, or no facts) last either way; equal ones in library order.
        ['length', false, [5, 3, 1, 4, 2, 6, 7]],
        ['length', true, [1, 4, 3, 5, 2, 6, 7]],
        ['size', false, [2, 4, 6, 1, 5, 3, 7]],
        ['size', true, [5, 1, 6, 2, 4, 3, 7]],
        ['file_date', false, [5, 2, 1, 4, 6, 3, 7]],
        ['file_date', true, [6, 1, 4, 2, 5, 3, 7]],
        // Most played first; never played is 0 plays, a clip unknown to the facts last.
        ['plays', false, [3, 1, 4, 6, 2, 5, 7]],
        ['plays', true, [2, 5, 6, 1, 4, 3, 7]],
        // Latest first; never played last either way.
        ['last_played', false, [3, 1, 4, 6, 2, 5, 7]],
        ['last_played', true, [6, 1, 4, 3, 2, 5, 7]],
    ])('by %s, reversed %s', (key, descending, expected) => {
        expect(ids(sortClips(library, { key, descending, seed: 0 }, 'en', facts))).toEqual(expected);
    });

    it('keeps the library order while no facts are known, and sorts anew with new facts', () => {
        const sort = { key: 'length', descending: false, seed: 0 };
        expect(ids(sortClips(library, sort, 'en', null))).toEqual([1, 2, 3, 4, 5, 6, 7]);
        const before = sortClips(library, sort, 'en', facts);
        expect(sortClips(library, sort, 'en', facts)).toEqual(before);
        const longer = makeClipFacts({ id: [7, 1], duration: [1, 2] });
        expect(ids(sortClips(library, sort, 'en', longer))).toEqual([7, 1, 2, 3, 4, 5, 6]);
    });

    it('lists the keys in the menu order', () => {
        expect(SORT_KEYS.map((entry) => entry.key)).toEqual([
            'added',
            'title',
            'path',
            'length',
            'size',
            'rating',
            'plays',
            'last_played',
            'file_date',
            'random',
        ]);
    });
});
