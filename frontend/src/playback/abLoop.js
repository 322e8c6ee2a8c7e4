// The A-B loop: two moments of the clip between which it plays again and
// again. One key sets it at the playing moment: the first press marks A,
// the second B, the third clears it. A second press before A swaps the two,
// as both are moments the user chose; one less than a frame from A is
// refused (A stays, waiting for a usable B).
export const NO_LOOP = Object.freeze({ a: null, b: null });

// A seek that lands this close to a point counts as on it (the engine may
// land a hair off the asked time).
const ON_POINT_SECONDS = 0.05;

export const isLooping = (loop) => loop.a !== null && loop.b !== null;
export const hasLoopStart = (loop) => loop.a !== null;

// { loop, note }: note is "start", "set", "cleared" or "too-short".
export function pressLoopKey(loop, moment, frameSeconds) {
    if (isLooping(loop)) return { loop: NO_LOOP, note: 'cleared' };
    if (!hasLoopStart(loop)) return { loop: { a: moment, b: null }, note: 'start' };
    if (Math.abs(moment - loop.a) < frameSeconds) return { loop, note: 'too-short' };
    return { loop: { a: Math.min(loop.a, moment), b: Math.max(loop.a, moment) }, note: 'set' };
}

// Where playing on at `time` must go back to, or null to play on.
export function loopJumpAt(loop, time) {
    return isLooping(loop) && time >= loop.b ? loop.a : null;
}

// A seek to `time` that the user made leaves a set loop when it lands
// outside it; a lone A stays, so that one can seek on to where B goes.
export function seekLeavesLoop(loop, time) {
    if (!isLooping(loop)) return false;
    return time < loop.a - ON_POINT_SECONDS || time > loop.b + ON_POINT_SECONDS;
}

// The clip came to its end inside the loop: { loop, jumpTo } (jumpTo null:
// the end stands). A set loop whose B lies at the end goes back to A; with
// A alone, the end becomes B, unless that is less than a frame away.
export function loopAtClipEnd(loop, duration, frameSeconds) {
    if (isLooping(loop)) return { loop, jumpTo: loop.a };
    if (!hasLoopStart(loop)) return { loop, jumpTo: null };
    if (!(duration - loop.a >= frameSeconds)) return { loop: NO_LOOP, jumpTo: null };
    return { loop: { a: loop.a, b: duration }, jumpTo: loop.a };
}

// The loop's place on the progress bar, in shares of the clip's length
// (B only once set); null when there is nothing to draw.
export function loopOnBar(loop, duration) {
    if (!hasLoopStart(loop) || !(duration > 0)) return null;
    const share = (seconds) => Math.min(1, Math.max(0, seconds / duration));
    return { from: share(loop.a), to: loop.b === null ? null : share(loop.b) };
}

// A loop point as the note tells it, to a tenth of a second: "1:05.3".
export function loopMomentText(seconds) {
    const tenths = Math.max(0, Math.round(seconds * 10));
    const minutes = Math.floor(tenths / 600);
    const rest = ((tenths % 600) / 10).toFixed(1).padStart(4, '0');
    return `${minutes}:${rest}`;
}
