import { describe, expect, it } from 'vitest';
import { RowHeights, visibleRange } from './rowWindow.js';

describe('rows in view', () => {
    // 100 rows of 10 px unless measured otherwise; viewport 50 px, overscan 2.
    const cases = [
        ['at the top', [], 0, { start: 0, end: 8 }],
        ['in the middle', [], 500, { start: 48, end: 58 }],
        ['at the bottom', [], 960, { start: 94, end: 100 }],
        ['past the end', [], 5000, { start: 97, end: 100 }],
        ['after tall rows above', [[0, 100], [1, 100]], 200, { start: 0, end: 10 }],
        ['a zero measurement keeps the estimate', [[0, 0]], 500, { start: 48, end: 58 }],
    ];

    it.each(cases)('%s', (_name, measured, top, range) => {
        const rows = new RowHeights(100, 10);
        for (const [index, height] of measured) {
            rows.setHeight(index, height);
        }
        expect(visibleRange(rows, top, 50, 2)).toEqual(range);
    });

    it('offsets follow measured heights', () => {
        const rows = new RowHeights(4, 10);
        expect(rows.setHeight(1, 25)).toBe(true);
        expect(rows.setHeight(1, 25.2)).toBe(false);
        expect([0, 1, 2, 3, 4].map((index) => rows.offsetOf(index))).toEqual([0, 10, 35, 45, 55]);
        expect(rows.total).toBe(55);
        expect([0, 9.9, 10, 34.9, 35, 54].map((y) => rows.indexAt(y))).toEqual([0, 0, 1, 1, 2, 3]);
    });

    it('an empty list has nothing in view', () => {
        expect(visibleRange(new RowHeights(0, 10), 0, 500, 5)).toEqual({ start: 0, end: 0 });
    });
});
