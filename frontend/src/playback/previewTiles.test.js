import { describe, expect, it } from 'vitest';
import { momentIndex, readSheetIndex, tilePlace } from './previewTiles.js';

describe('momentIndex', () => {
    const times = [0, 2, 4, 6, 8];
    it.each([
        [0, 0],
        [1.99, 0],
        [2, 1],
        [5.5, 2],
        [8, 4],
        [100, 4],
        [-1, 0],
    ])('at %s s shows picture %i', (seconds, index) => {
        expect(momentIndex(times, seconds)).toBe(index);
    });
    it('has nothing to show without moments', () => {
        expect(momentIndex([], 3)).toBe(-1);
    });
});

describe('tilePlace', () => {
    const sheet = { columns: 10, rows: 3, tileWidth: 160, tileHeight: 90 };
    it.each([
        [0, '0px', '0px'],
        [9, '-1440px', '0px'],
        [10, '0px', '-90px'],
        [23, '-480px', '-180px'],
    ])('picture %i lies at %s %s', (index, left, top) => {
        expect(tilePlace(sheet, index)).toEqual({
            box: { width: '160px', height: '90px' },
            sheet: { left, top },
        });
    });
});

describe('readSheetIndex', () => {
    const good = { times: [0, 1.5], columns: 2, rows: 1, tile_width: 160, tile_height: 90, duration: 3 };
    it('takes a well-formed index', () => {
        expect(readSheetIndex(good)).toEqual({
            times: [0, 1.5],
            columns: 2,
            rows: 1,
            tileWidth: 160,
            tileHeight: 90,
            duration: 3,
        });
    });
    it.each([
        ['no times', { ...good, times: [] }],
        ['times of text', { ...good, times: ['0'] }],
        ['more times than the grid holds', { ...good, times: [0, 1, 2] }],
        ['no grid', { ...good, columns: 0 }],
        ['a fractional size', { ...good, tile_height: 90.5 }],
        ['nothing', null],
    ])('refuses %s', (_, json) => {
        expect(readSheetIndex(json)).toBeNull();
    });
});
