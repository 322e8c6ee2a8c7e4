// The volume keys: a step up or down and mute, each showing the level on
// the player for a moment.
import { onBeforeUnmount, ref } from 'vue';

export const VOLUME_STEP_PERCENT = 5;
export const LEVEL_SHOWN_MS = 1000;

export function usePlayerVolume(player) {
    // { level: 0-100, muted } while the level shows, else null.
    const shownLevel = ref(null);
    let hideTimer = null;

    function showLevel(instance) {
        shownLevel.value = { level: Math.round(instance.volume * 100), muted: Boolean(instance.muted) };
        clearTimeout(hideTimer);
        hideTimer = setTimeout(() => (shownLevel.value = null), LEVEL_SHOWN_MS);
    }

    // A step makes the new level heard: it also ends a mute.
    function stepVolume(direction) {
        const instance = player.value;
        if (!instance) return;
        const level = Math.round(instance.volume * 100) + Math.sign(direction) * VOLUME_STEP_PERCENT;
        instance.volume = Math.min(100, Math.max(0, level)) / 100;
        if (instance.muted) instance.muted = false;
        showLevel(instance);
    }

    function toggleMute() {
        const instance = player.value;
        if (!instance) return;
        instance.muted = !instance.muted;
        showLevel(instance);
    }

    onBeforeUnmount(() => clearTimeout(hideTimer));

    return { shownLevel, stepVolume, toggleMute };
}
