import { describe, expect, it } from 'vitest';
import { defaultKeptId, groupKey, keptIdsFor, othersThan, sizeText, withoutClips } from './duplicateGroups.js';

const clip = (id, { rating = 0, tags = 0, created = 100 } = {}) => ({
    id,
    file_path: `c${id}.mp4`,
    quality_score: rating,
    tag_count: tags,
    created_at: created,
});

describe('the copy kept by default', () => {
    it.each([
        ['the higher rating wins over tags and age', [clip(1, { tags: 5, created: 1 }), clip(2, { rating: 3 })], 2],
        ['with equal ratings, more tags', [clip(1, { rating: 2, tags: 1 }), clip(2, { rating: 2, tags: 2 })], 2],
        ['with equal ratings and tags, the oldest', [clip(1, { created: 300 }), clip(2, { created: 200 })], 2],
        ['all equal: the lower id, whatever the order', [clip(9), clip(4), clip(7)], 4],
        ['three copies, data on the last', [clip(1), clip(2), clip(3, { tags: 1 })], 3],
    ])('%s', (_, clips, kept) => {
        expect(defaultKeptId({ clips })).toBe(kept);
    });

    it('leaves the group as it came', () => {
        const clips = [clip(1), clip(2, { rating: 1 })];
        defaultKeptId({ clips });
        expect(clips.map((c) => c.id)).toEqual([1, 2]);
    });
});

describe('choices and what goes to the Trash', () => {
    const groups = [{ clips: [clip(3), clip(1, { rating: 2 })] }, { clips: [clip(5), clip(6), clip(8)] }];

    it('names a group by its clip ids, in any order', () => {
        expect(groups.map(groupKey)).toEqual(['1,3', '5,6,8']);
    });

    it('keeps the choice while its clip is in the group, else takes the default', () => {
        const chosen = new Map([
            ['1,3', 3],
            ['5,6,8', 99],
        ]);
        expect([...keptIdsFor(groups, chosen)]).toEqual([
            ['1,3', 3],
            ['5,6,8', 5],
        ]);
    });

    it('moves every copy but the kept one', () => {
        expect(othersThan(groups[1], 6).map((c) => c.id)).toEqual([5, 8]);
    });

    it.each([
        ['nothing gone', [], [[3, 1], [5, 6, 8]]],
        ['a group left with one clip is no group', [3], [[5, 6, 8]]],
        ['a group of three left with two stays', [8], [[3, 1], [5, 6]]],
        ['everything gone', [1, 3, 5, 6], []],
    ])('%s', (_, gone, left) => {
        expect(withoutClips(groups, new Set(gone)).map((g) => g.clips.map((c) => c.id))).toEqual(left);
    });
});

describe('sizes', () => {
    it.each([
        [0, '0 B'],
        [1023, '1023 B'],
        [1536, '1.5 KB'],
        [200 * 1024, '200 KB'],
        [5 * 1024 * 1024 + 300 * 1024, '5.3 MB'],
        [3 * 1024 ** 4, '3.0 TB'],
    ])('%d bytes read %s', (bytes, text) => {
        expect(sizeText(bytes)).toBe(text);
    });
});
