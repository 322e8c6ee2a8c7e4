import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afterFirstScreen } from './afterFirstScreen.js';

describe('work after the first screen', () => {
    let frames;
    beforeEach(() => {
        frames = [];
        vi.spyOn(window, 'requestAnimationFrame').mockImplementation((draw) => frames.push(draw));
        vi.useFakeTimers({ toFake: ['setTimeout'] });
    });
    afterEach(() => {
        vi.useRealTimers();
        vi.restoreAllMocks();
    });

    it('waits for the first frame, then leaves that frame half a second to reach the window', () => {
        const work = vi.fn();
        afterFirstScreen(work);
        vi.advanceTimersByTime(1000); // the page is still being drawn
        expect(work).not.toHaveBeenCalled();
        frames.shift()();
        vi.advanceTimersByTime(499);
        expect(work).not.toHaveBeenCalled();
        vi.advanceTimersByTime(1);
        expect(work).toHaveBeenCalledTimes(1);
    });
});

describe('work after the first screen, with the user at work', () => {
    let frames;
    beforeEach(() => {
        frames = [];
        vi.spyOn(window, 'requestAnimationFrame').mockImplementation((draw) => frames.push(draw));
        vi.useFakeTimers({ toFake: ['setTimeout', 'performance'] });
    });
    afterEach(() => {
        vi.useRealTimers();
        vi.restoreAllMocks();
    });

    it('waits until no click or key came for 300 ms', () => {
        const work = vi.fn();
        afterFirstScreen(work);
        frames.shift()();
        vi.advanceTimersByTime(400);
        window.dispatchEvent(new Event('pointerdown'));
        vi.advanceTimersByTime(100);
        expect(work).not.toHaveBeenCalled();
        vi.advanceTimersByTime(150);
        window.dispatchEvent(new Event('keydown'));
        vi.advanceTimersByTime(299);
        expect(work).not.toHaveBeenCalled();
        vi.advanceTimersByTime(1);
        expect(work).toHaveBeenCalledTimes(1);
    });
});
