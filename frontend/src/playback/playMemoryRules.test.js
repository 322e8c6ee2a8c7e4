import { describe, expect, it } from 'vitest';
import { countedAfter, resumePoint } from './playMemoryRules.js';

describe('resumePoint', () => {
    it.each([
        // choice, length, position, starts at
        ['longer_than_a_minute', 120, 50, 50],
        ['longer_than_a_minute', 60, 30, 30],
        ['longer_than_a_minute', 59, 30, 0],
        ['longer_than_a_minute', 8, 4, 0],
        ['longer_than_a_minute', 120, 4, 0],
        ['longer_than_a_minute', 120, 5, 5],
        ['longer_than_a_minute', 120, 114, 114],
        ['longer_than_a_minute', 120, 115, 0],
        ['longer_than_a_minute', 600, 595, 0],
        ['longer_than_a_minute', 600, 570, 570],
        ['longer_than_a_minute', 600, 571, 0],
        ['longer_than_a_minute', 1000, 951, 0],
        ['longer_than_a_minute', 1000, 950, 950],
        ['longer_than_a_minute', 120, 0, 0],
        ['longer_than_a_minute', 0, 50, 0],
        ['longer_than_a_minute', NaN, 50, 0],
        ['always', 30, 12, 12],
        ['always', 8, 4, 0],
        ['always', 30, 26, 0],
        ['always', 30, 3, 0],
        ['never', 120, 50, 0],
        ['never', 3600, 1800, 0],
        ['something else', 120, 50, 50],
    ])('%s, %ss long, left at %ss: starts at %ss', (choice, length, position, expected) => {
        expect(resumePoint({ choice, length, position })).toBe(expected);
    });
});

describe('countedAfter', () => {
    it.each([
        [120, 10],
        [20, 10],
        [19, 9.5],
        [8, 4],
        [0, 10],
        [NaN, 10],
    ])('a %ss clip counts after %ss of watching', (length, expected) => {
        expect(countedAfter(length)).toBe(expected);
    });
});
