import { describe, expect, it } from 'vitest';
import { RowHeights, visibleRange } from './rowWindow.js';

describe('rows in view', () => {
    // 100 rows of 10 px unless measured otherwise; viewport 50 px, overscan 2.
    const cases = [
        ['at the top', [], 0, { start: 0, end: 8 }],
        ['in the middle', [], 500, { start: 48, end: 58 }],
        ['at the bottom', [], 960, { start: 94, end: 100 }],
        ['past the end', [], 5000, { start: 97, end: 100 }],
        // Two rows measured at 20 px: every row not yet drawn is taken as 20 px too.
        [
            'after rows measured taller than estimated',
            [
                [0, 20],
                [1, 20],
            ],
            500,
            { start: 23, end: 30 },
        ],
        ['a zero measurement keeps the estimate', [[0, 0]], 500, { start: 48, end: 58 }],
    ];

    it.each(cases)('%s', (_name, measured, top, range) => {
        const rows = new RowHeights(100, 10);
        for (const [index, height] of measured) {
            rows.setHeight(index, height);
        }
        expect(visibleRange(rows, top, 50, 2)).toEqual(range);
    });

    it('offsets follow measured heights; rows not drawn take their mean', () => {
        const rows = new RowHeights(4, 10);
        expect(rows.total).toBe(40);
        expect(rows.setHeight(1, 20)).toBe(true);
        expect(rows.setHeight(1, 20)).toBe(false);
        expect(rows.setHeight(2, 30)).toBe(true);
        // Rows 0 and 3 are taken at the mean, 25.
        expect([0, 1, 2, 3, 4].map((index) => rows.offsetOf(index))).toEqual([0, 25, 45, 75, 100]);
        expect([0, 24.9, 25, 45, 99.9].map((y) => rows.indexAt(y))).toEqual([0, 0, 1, 2, 3]);
    });

    it('an empty list has nothing in view', () => {
        expect(visibleRange(new RowHeights(0, 10), 0, 500, 5)).toEqual({ start: 0, end: 0 });
    });
});

describe('a measurement that moves rows', () => {
    // Four rows taken at 10 px; the rows measured first, then the one measured now.
    const cases = [
        ['a new row at the height taken', [], [0, 10], false],
        ['a new row taller than taken', [], [0, 20], true],
        [
            'a row again at its height, the others taken at another',
            [
                [0, 20],
                [1, 30],
            ],
            [0, 20],
            false,
        ],
        [
            'a row again at a new height',
            [
                [0, 20],
                [1, 30],
            ],
            [0, 40],
            true,
        ],
        ['a row again at its height, all rows alike', [[0, 20]], [0, 20], false],
    ];

    it.each(cases)('%s', (_name, before, [index, height], moves) => {
        const rows = new RowHeights(4, 10);
        for (const [at, measured] of before) {
            rows.setHeight(at, measured);
        }
        expect(rows.setHeight(index, height)).toBe(moves);
    });
});

describe('drawing the rows in view and measuring them', () => {
    // 300 rows of real heights: one line is 38 px, two 61, three 84; the list
    // shows 618 px. The rows in view are drawn and measured, and drawn again
    // while that moved rows, as the panel does; this must come to rest, and
    // at the end of the list the last row must be among those drawn.
    const patterns = {
        'one line each': () => 38,
        'two lines each': () => 61,
        'one or two lines': (i) => (i % 4 === 0 ? 38 : 61),
        'one, two or three lines': (i) => (i % 12 === 5 ? 84 : i % 4 === 0 ? 38 : 61),
    };
    const cases = Object.keys(patterns).flatMap((name) => [
        [name, 'the top', 0],
        [name, 'the middle', 8000],
        [name, 'the end', Infinity],
    ]);

    function settle(rows, height, top) {
        for (let pass = 1; pass <= 50; pass += 1) {
            const at = Math.min(top, Math.max(0, rows.total - 618));
            const range = visibleRange(rows, at, 618, 8);
            let moved = false;
            for (let i = range.start; i < range.end; i += 1) {
                moved = rows.setHeight(i, height(i)) || moved;
            }
            if (!moved) return { pass, range };
        }
        return { pass: Infinity };
    }

    it.each(cases)('%s, scrolled to %s', (name, _where, top) => {
        const rows = new RowHeights(300, 38);
        const height = patterns[name];
        const { pass, range } = settle(rows, height, top);
        expect(pass).toBeLessThan(20);
        if (top === Infinity) {
            expect(range.end).toBe(300);
        }
    });

    it('scrolled to the end again after rows above were measured taller, the last row is drawn', () => {
        const rows = new RowHeights(300, 38);
        const height = patterns['one, two or three lines'];
        settle(rows, height, 0);
        settle(rows, height, 8000);
        expect(settle(rows, height, Infinity).range.end).toBe(300);
    });
});
