import { describe, expect, it } from 'vitest';
import { SearchIndex } from './titleSearch.js';

const LIBRARY = [
    { id: 1, title: 'Beach at Dawn', file_path: 'summer/beach.mp4' },
    { id: 2, title: 'Straße im Regen', file_path: 'berlin/regen.mkv' },
    { id: 3, title: 'ÄPFEL', file_path: 'obst/apfel.webm' },
    // "Ä" written as "A" and a combining diaeresis, as some file systems keep names.
    { id: 4, title: 'A\u0308rger', file_path: 'misc/a.avi' },
    { id: 5, title: 'ＦＵＬＬ　ｗｉｄｔｈ　１２３', file_path: 'wide.mp4' },
    { id: 6, title: '东京夜景', file_path: '旅行/东京/night.mp4' },
    { id: 7, title: 'ｶﾀｶﾅ', file_path: 'kana.mp4' },
    { id: 8, title: 'Night City', file_path: 'city/night.mp4' },
    { id: 9, title: null, file_path: 'untitled/Clip.MP4' },
];

const ids = (list) => list.map((video) => video.id);

describe('title search', () => {
    const index = new SearchIndex(LIBRARY);

    it.each([
        ['a word of the title, any case', 'BEACH', [1]],
        ['ß finds ss and SS', 'strasse', [2]],
        ['SS finds ß', 'STRASSE', [2]],
        ['ß finds ß', 'straße', [2]],
        ['capital sharp s', 'STRAẞE', [2]],
        ['lower case finds an upper-case umlaut', 'äpfel', [3]],
        ['a whole Ä finds a composed one', 'Ärger', [4]],
        ['no accent folding', 'arger', []],
        ['plain letters find full-width ones', 'full width 123', [5]],
        ['full-width letters find plain ones', 'ｂｅａｃｈ', [1]],
        ['CJK in the title', '夜景', [6]],
        ['CJK in the path only', '旅行', [6]],
        ['full-width katakana find half-width', 'カタカナ', [7]],
        ['the path beside the title', 'night', [6, 8]],
        ['a folder name', 'summer/', [1]],
        ['a record without a title still has its path', 'clip.mp4', [9]],
        ['spaces around the text do not count', '  dawn ', [1]],
        ['nothing matches', 'zebra', []],
    ])('%s: %j', (_case, query, expected) => {
        expect(ids(index.narrow(query))).toEqual(expected);
    });

    it.each(['', '   ', null, undefined])('an empty query (%j) answers the list itself', (query) => {
        expect(index.narrow(query)).toBe(LIBRARY);
    });

    it('keeps the order of the list and its very records', () => {
        const found = index.narrow('n');
        expect(ids(found)).toEqual([1, 2, 6, 7, 8, 9]);
        found.forEach((video) => expect(LIBRARY).toContain(video));
    });
});

describe('preparing a long list in slices', () => {
    const many = Array.from({ length: 2000 }, (_, i) => ({
        id: i,
        title: i % 7 === 0 ? `Straße ${i}` : `clip ${i}`,
        file_path: i % 11 === 0 ? `东京/${i}.mp4` : `${i}.mp4`,
    }));

    it('answers as an index made at once, also when searched before it is done', () => {
        const whole = new SearchIndex(many);
        // A clock that moves 1 ms per look: each slice folds a few hundred records.
        let clock = 0;
        const sliced = new SearchIndex(many);
        let slices = 1;
        while (!sliced.prepareSome(1, () => clock++)) slices += 1;
        expect(slices).toBeGreaterThan(3);
        const early = new SearchIndex(many);
        early.prepareSome(0, () => 0);
        expect(early.ready).toBe(false);
        for (const query of ['STRASSE 1', '东京', '99.mp4', 'clip 1999', 'nothing']) {
            const expected = ids(whole.narrow(query));
            expect(ids(sliced.narrow(query))).toEqual(expected);
            expect(ids(early.narrow(query))).toEqual(expected);
        }
        expect(ids(whole.narrow('東京'))).toEqual([]);
    });

    it('finds the right record after titles that fold longer or shorter', () => {
        // "ß" folds to two letters and "ﬁ" to two, "Ａ" stays one: each record's
        // place in the folded text moves, across many records.
        const marks = ['ß', 'ﬁ', 'Ａ', 'a'];
        const list = Array.from({ length: 3000 }, (_, i) => ({
            id: i,
            title: `${marks[i % 4].repeat(i % 5)} item ${String(i).padStart(4, '0')}`,
            file_path: `${i}.mp4`,
        }));
        const index = new SearchIndex(list);
        for (const [query, expected] of [
            ['item 2999', [2999]],
            ['item 0513', [513]],
            ['ssss item 1012', [1012]],
            ['fi item 1001', [1001]],
            ['fifi item 1001', []],
            ['FIFIFI item 1013', [1013]],
            ['2998.mp4', [2998]],
        ]) {
            expect(ids(index.narrow(query)), query).toEqual(expected);
        }
    });

    it('a list loaded again answers by its own titles, changed or not', () => {
        const first = new SearchIndex(many);
        first.prepare();
        // The same clips as new records, one retitled and one moved, as a
        // reload after an edit brings them.
        const again = many.map((video) => ({ ...video }));
        again[1500].title = 'Zebra crossing';
        again[3].file_path = 'moved/elsewhere.mp4';
        const second = new SearchIndex(again);
        expect(ids(second.narrow('zebra'))).toEqual([1500]);
        expect(ids(second.narrow('clip 1500'))).toEqual([]);
        expect(ids(second.narrow('elsewhere'))).toEqual([3]);
        expect(ids(second.narrow('clip 1499'))).toEqual([1499]);
        expect(second.narrow('STRASSE 7')[0]).toBe(again[7]);
        // A shorter list with the same first records.
        const shorter = new SearchIndex(many.slice(0, 700));
        expect(ids(shorter.narrow('clip 69'))).toEqual(
            [69, ...Array.from({ length: 10 }, (_, i) => 690 + i)].filter((i) => i % 7 !== 0),
        );
    });

    it('a line break inside a title does not join it with its path', () => {
        const index = new SearchIndex([{ id: 1, title: 'a\nb', file_path: 'c.mp4' }]);
        expect(ids(index.narrow('b\nc'))).toEqual([]);
        expect(ids(index.narrow('a b'))).toEqual([1]);
    });
});
