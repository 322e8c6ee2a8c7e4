import { describe, expect, it } from 'vitest';
import { formatDuration } from './duration.js';

describe('clip length as the playlist shows it', () => {
    const cases = [
        [0, '0:00'],
        [3, '0:03'],
        [59.6, '1:00'],
        [61, '1:01'],
        [600, '10:00'],
        [3599, '59:59'],
        [3600, '1:00:00'],
        [3725, '1:02:05'],
        [36000, '10:00:00'],
        [null, ''],
        [undefined, ''],
        [-1, ''],
        [Number.NaN, ''],
    ];
    it.each(cases)('%s seconds -> "%s"', (seconds, text) => {
        expect(formatDuration(seconds)).toBe(text);
    });
});
