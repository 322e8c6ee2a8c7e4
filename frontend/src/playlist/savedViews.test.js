import { describe, expect, it } from 'vitest';
import {
    liveFilter,
    nameProblem,
    parseView,
    selectionsFromTerms,
    tagIdsOf,
    viewTagChips,
    viewTexts,
} from './savedViews.js';

const CATEGORIES = [
    {
        id: 1,
        name: 'Place',
        tags: [
            { id: 10, name: 'Beach' },
            { id: 11, name: 'City' },
        ],
    },
    { id: 2, name: 'Mood', tags: [{ id: 20, name: 'Calm' }] },
];
const NAMES = { 10: 'Beach', 11: 'City', 20: 'Calm' };

describe('a saved view written and read back', () => {
    it('keeps the filter as it stands, fields it does not know included, with its tags named', () => {
        const filter = {
            tags: [
                { category_id: 1, tag_ids: [10, 11] },
                { category_id: 2, tag_ids: [20] },
            ],
            min_rating: 3,
            played: 'not_played',
            length_range: { longer_than: 60 },
        };
        const texts = viewTexts(
            { filter, search: 'sea', sort: { key: 'title', descending: true, seed: 0 } },
            (id) => NAMES[id],
        );
        expect(JSON.parse(texts.sortJson)).toEqual({ key: 'title', descending: true, seed: 0 });
        expect(texts.search).toBe('sea');
        const view = parseView({
            id: 4,
            name: 'Seaside',
            filter_json: texts.filterJson,
            search: 'sea',
            sort_json: texts.sortJson,
        });
        expect(view).toEqual({
            id: 4,
            name: 'Seaside',
            filter,
            tagNames: { 10: 'Beach', 11: 'City', 20: 'Calm' },
            search: 'sea',
            sort: { key: 'title', descending: true, seed: 0 },
        });
        expect(tagIdsOf(view.filter)).toEqual([10, 11, 20]);
    });

    it.each([
        ['not JSON', '{', {}],
        ['an array', '[1]', {}],
        ['null', 'null', {}],
        ['an object', '{"min_rating":2}', { min_rating: 2 }],
    ])('reads a filter text that is %s as no more than it holds', (_name, text, filter) => {
        const view = parseView({ id: 1, name: 'x', filter_json: text, search: null, sort_json: '"title"' });
        expect(view.filter).toEqual(filter);
        expect(view.tagNames).toEqual({});
        expect(view.search).toBe('');
        expect(view.sort).toEqual({});
    });

    it('keeps a shuffle seed, and writes a missing seed as 0', () => {
        const state = (sort) => JSON.parse(viewTexts({ filter: {}, search: '', sort }, () => undefined).sortJson);
        expect(state({ key: 'random', descending: false, seed: 987654 })).toEqual({
            key: 'random',
            descending: false,
            seed: 987654,
        });
        expect(state({ key: 'added' })).toEqual({ key: 'added', descending: false, seed: 0 });
    });
});

describe('a view that names a deleted tag', () => {
    const view = parseView({
        id: 1,
        name: 'Trip',
        filter_json: JSON.stringify({
            tags: [
                { category_id: 1, tag_ids: [10, 12] },
                { category_id: 2, tag_ids: [21] },
                { category_id: 3, tag_ids: [30] },
            ],
            min_rating: 2,
            tag_names: { 10: 'Beach', 12: 'Harbour', 21: 'Wild', 30: 'Old' },
        }),
        search: '',
        sort_json: '{}',
    });

    it('leaves the deleted tags out of the filter, a term left empty with them, and tells which', () => {
        const { filter, gone } = liveFilter(view, CATEGORIES);
        expect(filter).toEqual({ tags: [{ category_id: 1, tag_ids: [10] }], min_rating: 2 });
        expect(gone).toEqual([
            { categoryId: 1, tagId: 12 },
            { categoryId: 2, tagId: 21 },
            { categoryId: 3, tagId: 30 },
        ]);
    });

    it('counts a tag moved out of its category as gone from that term', () => {
        const moved = [
            { id: 1, tags: [{ id: 11, name: 'City' }] },
            { id: 2, tags: [{ id: 10, name: 'Beach' }] },
        ];
        expect(liveFilter(view, moved).gone.map((entry) => entry.tagId)).toEqual([10, 12, 21, 30]);
    });

    it('shows each term by its name, the deleted ones by the name they had, struck through', () => {
        const renamed = [{ id: 1, tags: [{ id: 10, name: 'Sandy beach' }] }, ...CATEGORIES.slice(1)];
        expect(viewTagChips(view, renamed)).toEqual([
            { key: '1:10', name: 'Sandy beach', gone: false },
            { key: '1:12', name: 'Harbour', gone: true },
            { key: '2:21', name: 'Wild', gone: true },
            { key: '3:30', name: 'Old', gone: true },
        ]);
    });

    it('changes nothing in a view without tags', () => {
        const plain = parseView({ id: 2, name: 'Top', filter_json: '{"min_rating":5}', search: '', sort_json: '{}' });
        expect(liveFilter(plain, CATEGORIES)).toEqual({ filter: { min_rating: 5 }, gone: [] });
        expect(viewTagChips(plain, CATEGORIES)).toEqual([]);
    });
});

describe('the panel selections of a view', () => {
    it('takes whole ids only and merges terms of one category', () => {
        const selections = selectionsFromTerms([
            { category_id: 1, tag_ids: [10, 'x', 11] },
            { category_id: 1, tag_ids: [12] },
            { category_id: '2', tag_ids: [20] },
            { category_id: 3, tag_ids: [] },
            null,
        ]);
        expect([...selections.entries()].map(([id, tags]) => [id, [...tags]])).toEqual([[1, [10, 11, 12]]]);
        expect(selectionsFromTerms(undefined).size).toBe(0);
    });
});

describe('view names', () => {
    const views = [
        { id: 1, name: 'Beach' },
        { id: 2, name: 'City' },
    ];
    it.each([
        ['', null, 'views.nameEmpty'],
        [' \u3000 ', null, 'views.nameEmpty'],
        ['x'.repeat(81), null, 'views.nameTooLong'],
        ['视'.repeat(80), null, null],
        ['Beach', null, null], // saving under a taken name replaces that view
        [' City ', 1, 'views.nameTaken'],
        ['Beach', 1, null],
        ['beach', 2, null],
    ])('%j (renaming %s): %s', (name, ownId, problem) => {
        expect(nameProblem(name, views, ownId)).toBe(problem);
    });
});
