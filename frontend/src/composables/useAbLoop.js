// The A-B loop on the playing clip (rules in playback/abLoop.js): the loop
// key marks its points at the playing moment, playing on past B goes back
// to A, a seek out of it or another clip clears it, and a clip that ends
// inside it goes back to A instead of ending.
import { computed, onBeforeUnmount, ref, shallowRef, watch } from 'vue';
import { translate } from '../i18n/index.js';
import {
    NO_LOOP,
    hasLoopStart,
    isLooping,
    loopAtClipEnd,
    loopJumpAt,
    loopMomentText,
    loopOnBar,
    pressLoopKey,
    seekLeavesLoop,
} from '../playback/abLoop.js';

// timeupdate comes about four times a second: a B nearer than this is
// watched for with a timer of its own, so that the loop does not run on.
const WATCH_AHEAD_SECONDS = 0.4;

// frameSeconds(): the length of one frame of the clip; showNote(text).
export function useAbLoop({ player, video, frameSeconds, showNote }) {
    const loop = shallowRef(NO_LOOP);
    const duration = ref(0);
    let media = null;
    let nearEnd = null;

    function jumpTo(seconds) {
        player.value.currentTime = seconds;
    }

    function clear(note) {
        loop.value = NO_LOOP;
        clearTimeout(nearEnd);
        if (note) showNote(translate('player.loopCleared'));
    }

    function checkMoment() {
        if (!media) return;
        const jump = loopJumpAt(loop.value, media.currentTime);
        if (jump !== null) {
            jumpTo(jump);
            return;
        }
        clearTimeout(nearEnd);
        const left = isLooping(loop.value) ? loop.value.b - media.currentTime : Infinity;
        if (!media.paused && left < WATCH_AHEAD_SECONDS) {
            nearEnd = setTimeout(checkMoment, (left / (media.playbackRate || 1)) * 1000);
        }
    }

    function onSeeking() {
        if (seekLeavesLoop(loop.value, media.currentTime)) clear(true);
    }

    function onDuration() {
        duration.value = Number.isFinite(media.duration) ? media.duration : 0;
    }

    const LISTENERS = { timeupdate: checkMoment, seeking: onSeeking, durationchange: onDuration };

    function detach() {
        for (const [name, listener] of Object.entries(LISTENERS)) media?.removeEventListener(name, listener);
        media = null;
    }

    watch(player, (instance) => {
        detach();
        media = instance?.media ?? null;
        for (const [name, listener] of Object.entries(LISTENERS)) media?.addEventListener(name, listener);
    });
    onBeforeUnmount(() => {
        detach();
        clearTimeout(nearEnd);
    });

    // Another clip has moments of its own.
    watch(video, () => clear(false));

    const NOTES = {
        start: (next) => translate('player.loopStart', { from: loopMomentText(next.a) }),
        set: (next) => translate('player.loopSet', { from: loopMomentText(next.a), to: loopMomentText(next.b) }),
        cleared: () => translate('player.loopCleared'),
        'too-short': () => translate('player.loopTooShort'),
    };

    function pressLoopPoint() {
        const instance = player.value;
        if (!instance?.hasStart) return;
        const { loop: next, note } = pressLoopKey(loop.value, instance.currentTime, frameSeconds());
        loop.value = next;
        showNote(NOTES[note](next));
        // B is the playing moment: back to A at once.
        checkMoment();
    }

    // The clip ended: true when the loop takes it back to A (the end is then
    // no end of the clip).
    function takeClipEnd() {
        const instance = player.value;
        if (!instance || !hasLoopStart(loop.value)) return false;
        const { loop: next, jumpTo: target } = loopAtClipEnd(loop.value, instance.duration, frameSeconds());
        loop.value = next;
        if (target === null) return false;
        jumpTo(target);
        instance.play();
        return true;
    }

    return {
        loop,
        loopPlace: computed(() => loopOnBar(loop.value, duration.value)),
        loopMark: computed(() => (isLooping(loop.value) ? 'A–B' : null)),
        pressLoopPoint,
        takeClipEnd,
    };
}
