// The boss screen: a clock over a quiet background that hides the clip at
// once. Entering pauses the clip and leaves fullscreen; leaving brings both
// back as they were. The fullscreen state and the control bar's visibility
// are the root view's; this only changes them on the way in and out.
import { onBeforeUnmount, onMounted, ref } from 'vue';
import { ToggleFullscreen } from '../api/appService.js';
import { clockText as formatClock } from '../playback/clock.js';

const CLOCK_TICK_MS = 1000;

export function useBossScreen({ playerRef, isFullscreen, showControlPanel }) {
    const showBossScreen = ref(false);
    const wasPlayingBeforeBoss = ref(false);
    const wasFullscreenBeforeBoss = ref(false);
    const clockText = ref(formatClock());

    // Escape presses while a boss toggle still waits for the window are dropped,
    // so that leaving and re-entering fullscreen never interleave.
    let bossToggleRunning = false;
    let clockTimer = null;

    // Leaves or re-enters fullscreen and answers the window's new state. While
    // the window has not answered, further Escape presses are dropped.
    async function toggleWindowFullscreen() {
        bossToggleRunning = true;
        try {
            return await ToggleFullscreen();
        } catch (error) {
            console.error('Failed to toggle fullscreen:', error);
            return isFullscreen.value;
        } finally {
            bossToggleRunning = false;
        }
    }

    async function enterBoss() {
        const player = playerRef.value;
        wasPlayingBeforeBoss.value = player ? Boolean(player.isPlaying()) : false;
        if (wasPlayingBeforeBoss.value) player.pausePlayback();
        if (isFullscreen.value) {
            wasFullscreenBeforeBoss.value = true;
            isFullscreen.value = await toggleWindowFullscreen();
            showControlPanel.value = true;
        } else {
            wasFullscreenBeforeBoss.value = false;
        }
        clockText.value = formatClock();
        showBossScreen.value = true;
    }

    async function leaveBoss() {
        showBossScreen.value = false;
        if (wasFullscreenBeforeBoss.value) {
            isFullscreen.value = await toggleWindowFullscreen();
            showControlPanel.value = false;
        }
        if (wasPlayingBeforeBoss.value) playerRef.value?.resumePlayback();
        wasPlayingBeforeBoss.value = false;
        wasFullscreenBeforeBoss.value = false;
    }

    // Without fullscreen to restore a toggle completes at once, so auto-repeated
    // presses each count.
    function toggleBossScreen() {
        if (bossToggleRunning) return;
        if (showBossScreen.value) leaveBoss();
        else enterBoss();
    }

    onMounted(() => {
        clockTimer = setInterval(() => {
            if (showBossScreen.value) clockText.value = formatClock();
        }, CLOCK_TICK_MS);
    });
    onBeforeUnmount(() => clearInterval(clockTimer));

    return { showBossScreen, wasPlayingBeforeBoss, clockText, toggleBossScreen };
}
