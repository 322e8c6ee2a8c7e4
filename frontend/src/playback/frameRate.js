// The length of one frame of the clip that plays. The video element does not
// tell a clip's frame rate; where the engine reports each frame it shows
// (requestVideoFrameCallback), the shortest step between two frames shown
// one after the other is taken. Until then, and without that report, a
// frame counts as 1/25 s.
export const FRAME_SECONDS_UNKNOWN_RATE = 1 / 25;

// Steps shorter than this are no frame steps (a 240 fps clip has 4 ms).
const SHORTEST_FRAME_SECONDS = 0.004;

export function watchFrameLength(media) {
    let frameSeconds = null;
    let last = null;
    let stopped = false;

    function onFrame(_now, metadata) {
        if (stopped) return;
        if (last && metadata.presentedFrames === last.presentedFrames + 1) {
            const step = metadata.mediaTime - last.mediaTime;
            if (step >= SHORTEST_FRAME_SECONDS && (frameSeconds === null || step < frameSeconds)) frameSeconds = step;
        }
        last = metadata;
        media.requestVideoFrameCallback(onFrame);
    }

    // Another clip has frames of its own.
    function forget() {
        frameSeconds = null;
        last = null;
    }

    const reported = typeof media?.requestVideoFrameCallback === 'function';
    if (reported) {
        media.requestVideoFrameCallback(onFrame);
        media.addEventListener('loadstart', forget);
    }

    return {
        frameSeconds: () => frameSeconds ?? FRAME_SECONDS_UNKNOWN_RATE,
        stop() {
            stopped = true;
            if (reported) media.removeEventListener('loadstart', forget);
        },
    };
}
