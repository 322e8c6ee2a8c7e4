import { describe, expect, it } from 'vitest';
import {
    emptyFilterState,
    filterStateFromJson,
    filterStateToJson,
    furtherTermChips,
    parseLength,
    usesFurtherTerms,
    withoutTerm,
} from './filterTerms.js';

describe('the filter state', () => {
    const full = {
        tags: [
            { category_id: 2, tag_ids: [12, 7] },
            { category_id: 1, tag_ids: [4] },
        ],
        minRating: 2,
        maxRating: 4,
        unrated: true,
        noTags: true,
        longerThan: 30,
        shorterThan: 600,
        withoutTagIds: [9, 3, 9],
        played: 'not_played',
    };

    it('goes through JSON and back unchanged, in its plain order', () => {
        const state = filterStateFromJson(filterStateToJson(full));
        expect(state).toEqual({
            ...full,
            tags: [
                { category_id: 1, tag_ids: [4] },
                { category_id: 2, tag_ids: [7, 12] },
            ],
            withoutTagIds: [3, 9],
        });
        expect(filterStateFromJson(filterStateToJson(state))).toEqual(state);
        expect(filterStateFromJson(filterStateToJson(emptyFilterState()))).toEqual(emptyFilterState());
    });

    it.each([
        ['not JSON', 'not json'],
        ['null', 'null'],
        ['a list', '[1,2]'],
        [
            'odd values',
            JSON.stringify({
                tags: [{ category_id: 'x', tag_ids: [1] }, { category_id: 3, tag_ids: [] }, null],
                minRating: 9,
                maxRating: -1,
                unrated: 'yes',
                noTags: 1,
                longerThan: 1.5,
                shorterThan: '60',
                withoutTagIds: ['3', null],
                played: 'often',
            }),
        ],
    ])('reads %s as the empty state', (_, text) => {
        expect(filterStateFromJson(text)).toEqual(emptyFilterState());
    });

    it('tells the further terms from the ones the older requests know', () => {
        const base = { ...emptyFilterState(), tags: full.tags, minRating: 3, played: 'played' };
        expect(usesFurtherTerms(base)).toBe(false);
        expect(usesFurtherTerms({ ...base, maxRating: 5 })).toBe(false);
        for (const [name, value] of [
            ['maxRating', 4],
            ['unrated', true],
            ['noTags', true],
            ['longerThan', 1],
            ['shorterThan', 1],
            ['withoutTagIds', [2]],
        ])
            expect(usesFurtherTerms({ ...base, [name]: value }), name).toBe(true);
    });

    it('names one chip per further term, and removing one leaves the rest', () => {
        const state = filterStateFromJson(filterStateToJson(full));
        const chips = furtherTermChips(
            state,
            (id) => `tag${id}`,
            (seconds) => `${seconds}s`,
        );
        expect(chips.map(({ term, key, params }) => [term, key, params])).toEqual([
            ['unrated', 'playlist.termUnrated', {}],
            ['noTags', 'playlist.termNoTags', {}],
            ['maxRating', 'playlist.maxRatingChip', { rating: 4 }],
            ['longerThan', 'playlist.longerThanChip', { length: '30s' }],
            ['shorterThan', 'playlist.shorterThanChip', { length: '600s' }],
            ['without:3', 'playlist.withoutChip', { tag: 'tag3' }],
            ['without:9', 'playlist.withoutChip', { tag: 'tag9' }],
        ]);
        let rest = state;
        for (const chip of chips) rest = withoutTerm(rest, chip.term);
        expect(rest).toEqual({ ...emptyFilterState(), tags: state.tags, minRating: 2, played: 'not_played' });
    });
});

describe('parseLength', () => {
    it.each([
        ['2:05', 125],
        ['0:45', 45],
        [' 7:30 ', 450],
        ['3', 180],
        ['1:02:05', 3725],
        ['90:00', 5400],
        ['2:60', null],
        ['1:2', null],
        ['1:75:00', null],
        ['', null],
        ['-1', null],
        ['1.5', null],
        ['a:b', null],
        ['1:00:00:00', null],
    ])('%j is %s seconds', (text, seconds) => {
        expect(parseLength(text)).toBe(seconds);
    });
});
