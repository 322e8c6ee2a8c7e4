// Repeat one clip: while it is on, the clip that comes to its end starts
// again instead of the next one. It stays on for the clips chosen after,
// until turned off; it is not stored.
import { computed, ref } from 'vue';
import { translate } from '../i18n/index.js';

export function useRepeatClip(player, showNote) {
    const repeat = ref(false);

    function toggleRepeat() {
        repeat.value = !repeat.value;
        showNote(translate(repeat.value ? 'player.repeatOn' : 'player.repeatOff'));
    }

    // The clip ended: true when it starts again.
    function takeClipEnd() {
        const instance = player.value;
        if (!repeat.value || !instance) return false;
        instance.currentTime = 0;
        instance.play();
        return true;
    }

    return {
        repeat,
        repeatMark: computed(() => (repeat.value ? translate('player.repeatMark') : null)),
        toggleRepeat,
        takeClipEnd,
    };
}
