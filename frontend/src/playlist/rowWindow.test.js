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
