import { describe, expect, it } from 'vitest';
import { nextClip, previousInList, randomPick } from './playOrder.js';
import { clockText } from './clock.js';

const clip = (id) => ({ id, title: `clip ${id}` });
const [a, b, c] = [clip(1), clip(2), clip(3)];
const abc = [a, b, c];

// A source of "random" numbers that replays the given draws.
const draws = (...values) => {
    let index = 0;
    return () => values[index++ % values.length];
};

describe('next step', () => {
    const cases = [
        // name, list, current, mode, draws, expected id (null: nothing happens)
        ['sequential goes to the neighbour', abc, a, 'sequential', [0], 2],
        ['sequential stops after the last', abc, c, 'sequential', [0], null],
        ['sequential with the clip left out of the list', [a, c], b, 'sequential', [0], null],
        ['a record with the same id counts as the current clip', abc, clip(2), 'sequential', [0], 3],
        ['nothing without a current clip', abc, null, 'sequential', [0], null],
        ['nothing with an empty list', [], a, 'random', [0], null],
        ['random redraws while it hits the current clip', abc, b, 'random', [0.4, 0.5, 0.9], 3],
        ['random with a one-clip list that is current', [a], clip(1), 'random', [0], null],
        ['random with a one-clip list of another clip', [a], b, 'random', [0.99], 1],
        ['random picks from a filtered list without the current clip', [a, c], b, 'random', [0.6], 3],
        ['random with every record the current clip', [a, clip(1)], a, 'random', [0], null],
    ];
    it.each(cases)('%s', (_name, list, current, mode, values, expected) => {
        const next = nextClip(list, current, mode, draws(...values));
        expect(next?.id ?? null).toBe(expected);
        if (next) expect(list).toContain(next); // the very record of the list
    });

    it('random never repeats the current clip and reaches every other one', () => {
        for (const list of [[a, b], abc]) {
            let current = list[0];
            const seen = new Set();
            for (let step = 0; step < 200; step++) {
                const next = nextClip(list, current, 'random');
                expect(next.id).not.toBe(current.id);
                seen.add(next.id);
                current = next;
            }
            expect(seen.size).toBe(list.length);
        }
    });
});

describe('random pick without a current clip', () => {
    it.each([
        [[a], [0], 1],
        [abc, [0.5], 2],
        [[], [0], null],
    ])('%j', (list, values, expected) => {
        expect(randomPick(list, null, draws(...values))?.id ?? null).toBe(expected);
    });
});

describe('previous step', () => {
    const cases = [
        ['the neighbour before', abc, c, 2],
        ['nothing at the first position', abc, a, null],
        ['nothing when the clip is not in the list', [a, c], b, null],
        ['nothing without a current clip', abc, null, null],
        ['nothing with an empty list', [], b, null],
        ['the first record with the id decides', [a, b, c, b], clip(2), 1],
    ];
    it.each(cases)('%s', (_name, list, current, expected) => {
        expect(previousInList(list, current)?.id ?? null).toBe(expected);
    });
});

describe('clock text', () => {
    it.each([
        [new Date(2024, 0, 1, 9, 5, 7), '09:05:07'],
        [new Date(2024, 0, 1, 0, 0, 0), '00:00:00'],
        [new Date(2024, 0, 1, 23, 59, 59), '23:59:59'],
    ])('%s', (date, expected) => {
        expect(clockText(date)).toBe(expected);
    });
});
