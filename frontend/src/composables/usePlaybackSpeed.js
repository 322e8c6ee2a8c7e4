// The playback speed of the session: the slower, faster and normal-speed
// keys and the player's own speed menu set it; it shows on the player for
// a moment when it changes, and the next clip plays at it too (it is not
// stored). The pitch stays as it is at every speed.
import { computed, onBeforeUnmount, ref, watch } from 'vue';
import { NORMAL_SPEED, fasterSpeed, slowerSpeed, speedText } from '../playback/playbackSpeed.js';

export function usePlaybackSpeed(player, showNote) {
    const speed = ref(NORMAL_SPEED);
    let media = null;

    function keepPitch() {
        media.preservesPitch = true;
    }

    // A new clip plays at the session's speed, whatever loading it reset.
    function onLoaded() {
        keepPitch();
        if (media.playbackRate !== speed.value && player.value) player.value.playbackRate = speed.value;
    }

    // The player's menu changed it. While a clip loads the engine may report
    // its own reset, which is no choice of the user's.
    function onRateChange() {
        if (media.readyState === 0 || media.playbackRate === speed.value) return;
        speed.value = media.playbackRate;
        showNote(speedText(speed.value));
    }

    function detach() {
        media?.removeEventListener('loadedmetadata', onLoaded);
        media?.removeEventListener('ratechange', onRateChange);
        media = null;
    }

    watch(player, (instance) => {
        detach();
        media = instance?.media ?? null;
        if (!media) return;
        keepPitch();
        media.addEventListener('loadedmetadata', onLoaded);
        media.addEventListener('ratechange', onRateChange);
    });
    onBeforeUnmount(detach);

    function setSpeed(rate) {
        speed.value = rate;
        // The library's setter keeps its menu and its default rate in step.
        if (player.value) player.value.playbackRate = rate;
        showNote(speedText(rate));
    }

    return {
        speed,
        // What marks the player while the speed is not the normal one.
        speedMark: computed(() => (speed.value === NORMAL_SPEED ? null : speedText(speed.value))),
        slower: () => setSpeed(slowerSpeed(speed.value)),
        faster: () => setSpeed(fasterSpeed(speed.value)),
        normalSpeed: () => setSpeed(NORMAL_SPEED),
    };
}
