// Seeking by a given time and stepping one frame at a time while paused.
import { FRAME_SECONDS_UNKNOWN_RATE } from '../playback/frameRate.js';

export function usePlayerSteps(player, frameSeconds = () => FRAME_SECONDS_UNKNOWN_RATE) {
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
        if (!instance?.hasStart || !instance.paused) return;
        seekTo(instance, instance.currentTime + Math.sign(direction) * frameSeconds());
    }

    return { seekBy, stepFrame };
}
