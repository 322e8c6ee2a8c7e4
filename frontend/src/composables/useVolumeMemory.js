// Keeps the player's volume and mute across starts. The stored values are
// applied once the library's player is ready; from then on every change (a
// key, the library's own volume control, mute) is stored, at most once per
// SAVE_DELAY_MS and always the last one, also when the page goes away
// before the delay is over.
import { onBeforeUnmount, onMounted, watch } from 'vue';
import { GetPlayerVolume, SavePlayerVolume } from '../api/appService.js';

export const SAVE_DELAY_MS = 250;

const levelOf = (instance) => Math.round(instance.volume * 100);
const clampLevel = (level) => Math.min(100, Math.max(0, Math.round(Number(level))));

export function useVolumeMemory(player) {
    let stored = null; // what the back end holds, as last read or saved
    let pending = null;
    let timer = null;

    function saveNow() {
        clearTimeout(timer);
        timer = null;
        if (!pending) return;
        const { volume, muted } = pending;
        pending = null;
        if (stored && stored.volume === volume && stored.muted === muted) return;
        stored = { volume, muted };
        SavePlayerVolume(volume, muted).catch((error) => console.error('Failed to save player volume:', error));
    }

    function onVolumeChange() {
        const instance = player.value;
        if (!instance) return;
        pending = { volume: levelOf(instance), muted: Boolean(instance.muted) };
        timer ??= setTimeout(saveNow, SAVE_DELAY_MS);
    }

    async function applyStored(instance) {
        try {
            const answer = await GetPlayerVolume();
            const volume = clampLevel(answer?.volume);
            if (player.value !== instance || Number.isNaN(volume)) return;
            stored = { volume, muted: answer?.muted === true };
            instance.volume = volume / 100;
            instance.muted = stored.muted;
        } catch (error) {
            console.error('Failed to read player volume:', error);
        }
    }

    // Changes are heard only once the stored values stand, so that the
    // library's own start-up volume is not taken for the user's.
    watch(player, async (instance) => {
        if (!instance) return;
        await applyStored(instance);
        if (player.value === instance) instance.on('volumechange', onVolumeChange);
    });

    function onPageHidden() {
        if (document.visibilityState !== 'visible') saveNow();
    }

    onMounted(() => {
        window.addEventListener('pagehide', saveNow);
        window.addEventListener('beforeunload', saveNow);
        document.addEventListener('visibilitychange', onPageHidden);
    });
    onBeforeUnmount(() => {
        saveNow();
        window.removeEventListener('pagehide', saveNow);
        window.removeEventListener('beforeunload', saveNow);
        document.removeEventListener('visibilitychange', onPageHidden);
    });
}
