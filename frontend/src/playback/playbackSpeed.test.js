import { describe, expect, it } from 'vitest';
import { SPEED_MENU, fasterSpeed, slowerSpeed, speedText } from './playbackSpeed.js';

describe('speed steps', () => {
    it.each([
        // speed, one step slower, one step faster
        [1, 0.75, 1.25],
        [0.25, 0.25, 0.5],
        [0.5, 0.25, 0.75],
        [1.25, 1, 1.5],
        [1.5, 1.25, 2],
        [2, 1.5, 3],
        [3, 2, 4],
        [4, 3, 4],
        // between steps or outside them: the next step in that direction
        [1.1, 1, 1.25],
        [0.1, 0.25, 0.25],
        [8, 4, 4],
        // no usable speed at all: normal speed
        [0, 1, 1],
        [NaN, 1, 1],
        [-2, 1, 1],
    ])('from %s: slower %s, faster %s', (speed, slower, faster) => {
        expect(slowerSpeed(speed)).toBe(slower);
        expect(fasterSpeed(speed)).toBe(faster);
    });

    it('goes from the slowest to the fastest in eight presses', () => {
        const seen = [0.25];
        while (seen.at(-1) < 4) seen.push(fasterSpeed(seen.at(-1)));
        expect(seen).toEqual([0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4]);
    });
});

describe('speed text', () => {
    it.each([
        [1.5, '1.5×'],
        [0.25, '0.25×'],
        [2, '2×'],
        [1, '1×'],
        [1 / 3, '0.33×'],
    ])('%s shows as %s', (speed, text) => {
        expect(speedText(speed)).toBe(text);
    });

    it('the player menu lists every step, fastest first', () => {
        expect(SPEED_MENU.map((item) => item.rate)).toEqual([4, 3, 2, 1.5, 1.25, 1, 0.75, 0.5, 0.25]);
        expect(SPEED_MENU[3]).toEqual({ rate: 1.5, text: '1.5×' });
    });
});
