import { describe, expect, it } from 'vitest';
import { FRAME_SECONDS_UNKNOWN_RATE, watchFrameLength } from './frameRate.js';

// A video element that reports the frames it shows, as the engine does.
function reportingMedia() {
    let pending = null;
    const media = new EventTarget();
    media.requestVideoFrameCallback = (callback) => (pending = callback);
    media.show = (presentedFrames, mediaTime) => pending?.(0, { presentedFrames, mediaTime });
    return media;
}

describe('frame length', () => {
    it.each([
        // name, frames shown [presentedFrames, mediaTime], frame length
        ['none shown yet', [], FRAME_SECONDS_UNKNOWN_RATE],
        ['30 fps', [[1, 0], [2, 1 / 30], [3, 2 / 30]], 1 / 30],
        ['a dropped frame makes a longer step: the shortest one stands', [[1, 0], [2, 0.08], [3, 0.12]], 0.04],
        ['frames counted apart are not compared', [[1, 0], [3, 0.08]], FRAME_SECONDS_UNKNOWN_RATE],
        ['a step back (a seek) is no frame step', [[1, 1], [2, 0.5]], FRAME_SECONDS_UNKNOWN_RATE],
    ])('%s', (_name, frames, expected) => {
        const media = reportingMedia();
        const watch = watchFrameLength(media);
        for (const [count, time] of frames) media.show(count, time);
        expect(watch.frameSeconds()).toBeCloseTo(expected, 9);
    });

    it('is forgotten when another clip loads', () => {
        const media = reportingMedia();
        const watch = watchFrameLength(media);
        media.show(1, 0);
        media.show(2, 1 / 60);
        media.dispatchEvent(new Event('loadstart'));
        expect(watch.frameSeconds()).toBe(FRAME_SECONDS_UNKNOWN_RATE);
    });

    it('is 1/25 s where the engine does not report frames', () => {
        expect(watchFrameLength(new EventTarget()).frameSeconds()).toBe(FRAME_SECONDS_UNKNOWN_RATE);
    });
});
