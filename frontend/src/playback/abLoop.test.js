import { describe, expect, it } from 'vitest';
import {
    NO_LOOP,
    loopAtClipEnd,
    loopJumpAt,
    loopMomentText,
    loopOnBar,
    pressLoopKey,
    seekLeavesLoop,
} from './abLoop.js';

const FRAME = 0.04;

describe('the loop key', () => {
    it.each([
        ['first press marks A', NO_LOOP, 2, { a: 2, b: null }, 'start'],
        ['second press marks B', { a: 2, b: null }, 5, { a: 2, b: 5 }, 'set'],
        ['third press clears', { a: 2, b: 5 }, 7, NO_LOOP, 'cleared'],
        ['B before A swaps the two', { a: 5, b: null }, 2, { a: 2, b: 5 }, 'set'],
        ['B at A is refused, A stays', { a: 2, b: null }, 2, { a: 2, b: null }, 'too-short'],
        ['B less than a frame after A is refused', { a: 2, b: null }, 2.03, { a: 2, b: null }, 'too-short'],
        ['B less than a frame before A is refused', { a: 2, b: null }, 1.97, { a: 2, b: null }, 'too-short'],
        ['B one frame after A is taken', { a: 2, b: null }, 2.04, { a: 2, b: 2.04 }, 'set'],
        ['A at the very start', NO_LOOP, 0, { a: 0, b: null }, 'start'],
    ])('%s', (_name, loop, moment, expected, note) => {
        expect(pressLoopKey(loop, moment, FRAME)).toEqual({ loop: expected, note });
    });
});

describe('playing in the loop', () => {
    it.each([
        ['inside plays on', { a: 2, b: 5 }, 4.9, null],
        ['at B goes back to A', { a: 2, b: 5 }, 5, 2],
        ['past B goes back to A', { a: 2, b: 5 }, 5.3, 2],
        ['with A alone plays on', { a: 2, b: null }, 9, null],
        ['without a loop plays on', NO_LOOP, 9, null],
    ])('%s', (_name, loop, time, jump) => {
        expect(loopJumpAt(loop, time)).toBe(jump);
    });
});

describe('a seek', () => {
    it.each([
        ['inside keeps the loop', { a: 2, b: 5 }, 3, false],
        ['back to A keeps it', { a: 2, b: 5 }, 2, false],
        ['a hair before A keeps it', { a: 2, b: 5 }, 1.99, false],
        ['before A clears it', { a: 2, b: 5 }, 1, true],
        ['after B clears it', { a: 2, b: 5 }, 6, true],
        ['anywhere keeps a lone A', { a: 2, b: null }, 8, false],
        ['without a loop clears nothing', NO_LOOP, 8, false],
    ])('%s', (_name, loop, time, leaves) => {
        expect(seekLeavesLoop(loop, time)).toBe(leaves);
    });
});

describe('the clip ends inside the loop', () => {
    it.each([
        ['a loop up to the end goes back to A', { a: 2, b: 10 }, 10, { a: 2, b: 10 }, 2],
        ['with A alone the end becomes B', { a: 7, b: null }, 10, { a: 7, b: 10 }, 7],
        ['with A less than a frame from the end the end stands', { a: 9.98, b: null }, 10, NO_LOOP, null],
        ['with an unknown length the end stands', { a: 7, b: null }, NaN, NO_LOOP, null],
        ['without a loop the end stands', NO_LOOP, 10, NO_LOOP, null],
    ])('%s', (_name, loop, duration, expected, jumpTo) => {
        expect(loopAtClipEnd(loop, duration, FRAME)).toEqual({ loop: expected, jumpTo });
    });
});

describe('the loop on the progress bar', () => {
    it.each([
        [{ a: 2, b: 5 }, 10, { from: 0.2, to: 0.5 }],
        [{ a: 2, b: null }, 10, { from: 0.2, to: null }],
        [{ a: 2, b: 12 }, 10, { from: 0.2, to: 1 }],
        [NO_LOOP, 10, null],
        [{ a: 2, b: 5 }, 0, null],
        [{ a: 2, b: 5 }, NaN, null],
    ])('%j in a clip of %s s', (loop, duration, place) => {
        expect(loopOnBar(loop, duration)).toEqual(place);
    });
});

describe('a loop point in a note', () => {
    it.each([
        [0, '0:00.0'],
        [2.04, '0:02.0'],
        [65.26, '1:05.3'],
        [59.96, '1:00.0'],
        [3600, '60:00.0'],
    ])('%s s reads %s', (seconds, text) => {
        expect(loopMomentText(seconds)).toBe(text);
    });
});
