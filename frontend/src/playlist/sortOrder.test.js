import { describe, expect, it } from 'vitest';
import { DEFAULT_SORT, shuffleRank, sortClips } from './sortOrder.js';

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

    it('keeps the given list and gives it back as it is in the library order', () => {
        const copy = [...library];
        expect(sortClips(library, DEFAULT_SORT)).toBe(library);
        sortClips(library, { key: 'title', descending: true, seed: 0 }, 'en');
        expect(library).toEqual(copy);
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
