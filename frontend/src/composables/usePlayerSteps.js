// Seeking by a given time, and stepping one frame at a time while paused
// (a frame as long as the playing clip's, as far as the engine tells it).
import { onBeforeUnmount, watch } from 'vue';
import { FRAME_SECONDS_UNKNOWN_RATE, watchFrameLength } from '../playback/frameRate.js';

export function usePlayerSteps(player) {
    let frames = null;

    watch(player, (instance) => {
        frames?.stop();
        frames = instance ? watchFrameLength(instance.media) : null;
    });
    onBeforeUnmount(() => frames?.stop());

    function seekTo(instance, seconds) {
        const duration = Number.isFinite(instance.duration) ? instance.duration : Infinity;
        instance.currentTime = Math.min(duration, Math.max(0, seconds));
    }

    function seekBy(seconds) {
        const instance = player.value;
        if (!instance?.hasStart) return;
        seekTo(instance, instance.currentTime + seconds);
    }

    // Only a paused picture steps; while the clip plays the keys do nothing.
    function stepFrame(direction) {
        const instance = player.value;
        if (!instance?.hasStart || !instance.paused || !frames) return;
        seekTo(instance, instance.currentTime + Math.sign(direction) * frames.frameSeconds());
    }

    const frameSeconds = () => frames?.frameSeconds() ?? FRAME_SECONDS_UNKNOWN_RATE;

    return { seekBy, stepFrame, frameSeconds };
}
