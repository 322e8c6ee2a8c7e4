import { describe, expect, it } from 'vitest';
import {
    defaultKeep,
    defaultKeptId,
    groupKey,
    hasCopyMark,
    keepReasonsFor,
    keptIdsFor,
    othersThan,
    sizeText,
    withoutClips,
} from './duplicateGroups.js';

const clip = (id, { rating = 0, tags = 0, plays = 0, fileTime = 1000, created = 100, path = `c${id}.mp4` } = {}) => ({
    id,
    file_path: path,
    quality_score: rating,
    tag_count: tags,
    play_count: plays,
    file_time: fileTime,
    created_at: created,
});

describe('the copy kept by default, and why', () => {
    it.each([
        // name, clips, kept id, reason
        [
            'the higher rating wins over tags, plays and age',
            [clip(1, { tags: 5, plays: 9, fileTime: 1 }), clip(2, { rating: 3 })],
            2,
            'rating',
        ],
        [
            'with equal ratings, more tags',
            [clip(1, { rating: 2, tags: 1 }), clip(2, { rating: 2, tags: 2 })],
            2,
            'tags',
        ],
        ['then more plays', [clip(1, { plays: 1, fileTime: 10 }), clip(2, { plays: 4, fileTime: 900 })], 2, 'plays'],
        [
            'then the oldest file',
            [clip(1, { fileTime: 2000, created: 1 }), clip(2, { fileTime: 1500, created: 9 })],
            2,
            'older',
        ],
        [
            'the copy found first, newer on disk: the original',
            [clip(1, { path: 'x (copy).mp4', fileTime: 1700000500 }), clip(2, { path: 'x.mp4', fileTime: 1700000000 })],
            2,
            'older',
        ],
        [
            'the same file time: the name without a copy mark, though found later',
            [clip(1, { path: 'x (copy).mp4', created: 100 }), clip(2, { path: 'x.mp4', created: 200 })],
            2,
            'plainName',
        ],
        [
            'a file time never read decides nothing',
            [clip(1, { path: 'a - Copy.mkv', fileTime: 0 }), clip(2, { path: 'a.mkv', fileTime: 5000 })],
            2,
            'plainName',
        ],
        [
            'the data outranks the copy mark and the file time',
            [
                clip(1, { path: 'clips/x.mp4', fileTime: 10 }),
                clip(2, { path: 'clips/x (copy).mp4', fileTime: 99, tags: 1 }),
            ],
            2,
            'tags',
        ],
        ['all equal: in the library longest', [clip(1, { created: 300 }), clip(2, { created: 200 })], 2, 'earlier'],
        ['all equal but the id, whatever the order', [clip(9), clip(4), clip(7)], 4, 'earlier'],
        ['three copies, data on the last', [clip(1), clip(2), clip(3, { tags: 1 })], 3, 'tags'],
        [
            'three copies in three languages, the plain name kept',
            [clip(1, { path: 'sea 副本.mp4' }), clip(2, { path: 'seaのコピー.mp4' }), clip(3, { path: 'sea.mp4' })],
            3,
            'plainName',
        ],
    ])('%s', (_, clips, kept, reason) => {
        expect(defaultKeep({ clips })).toEqual({ id: kept, reason });
        expect(defaultKeptId({ clips })).toBe(kept);
    });

    it('leaves the group as it came', () => {
        const clips = [clip(1), clip(2, { rating: 1 })];
        defaultKeptId({ clips });
        expect(clips.map((c) => c.id)).toEqual([1, 2]);
    });

    it.each([
        ['x (copy).mp4', true],
        ['x (Copy 2).mp4', true],
        ['x - Copy.mp4', true],
        ['x - Copy (3).mkv', true],
        ['x copy.mp4', true],
        ['x(1).mp4', true],
        ['x (2).webm', true],
        ['Copy of x.mp4', true],
        ['x - 副本.mp4', true],
        ['x 的副本.mp4', true],
        ['x 複本.mp4', true],
        ['xのコピー.mp4', true],
        ['x - コピー (2).mp4', true],
        ['x - 복사본.mp4', true],
        ['folder (copy)/x.mp4', false],
        ['x.mp4', false],
        ['copyright notice.mp4', false],
        ['Episode 1.mp4', false],
        ['recopy.avi', false],
    ])('copy mark in %s: %s', (path, marked) => {
        expect(hasCopyMark(path)).toBe(marked);
    });

    it("gives no reason for the user's own choice", () => {
        const groups = [{ clips: [clip(1, { path: 'x (copy).mp4' }), clip(2, { path: 'x.mp4' })] }];
        expect([...keepReasonsFor(groups, new Map())]).toEqual([['1,2', 'plainName']]);
        expect([...keepReasonsFor(groups, new Map([['1,2', 1]]))]).toEqual([['1,2', null]]);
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
        [
            'nothing gone',
            [],
            [
                [3, 1],
                [5, 6, 8],
            ],
        ],
        ['a group left with one clip is no group', [3], [[5, 6, 8]]],
        [
            'a group of three left with two stays',
            [8],
            [
                [3, 1],
                [5, 6],
            ],
        ],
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
