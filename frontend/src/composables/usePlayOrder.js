// Which clip comes next or before in the play list, in the chosen play order
// ('sequential' or 'random'), and whether the control bar's step buttons
// would let the user step at all.
import { computed, ref } from 'vue';
import { nextClip, nextInSequence, previousInList, stepButtonStates } from '../playback/playOrder.js';

export function usePlayOrder({ plainList, currentVideo }) {
    const playMode = ref('sequential');

    function makeCurrent(video) {
        if (video) currentVideo.value = video;
    }

    function playNext() {
        makeCurrent(nextClip(plainList(), currentVideo.value, playMode.value));
    }

    function playPrevious() {
        makeCurrent(previousInList(plainList(), currentVideo.value));
    }

    const stepStates = () => stepButtonStates(plainList(), currentVideo.value);

    // The clip that will play next, where the order tells it ahead of time:
    // the random order draws only when the clip ends.
    const upcoming = computed(() =>
        playMode.value === 'sequential' ? nextInSequence(plainList(), currentVideo.value) : null,
    );

    return {
        playMode,
        makeCurrent,
        playNext,
        playPrevious,
        upcoming,
        nextAllowed: () => !stepStates().nextDisabled,
        previousAllowed: () => !stepStates().prevDisabled,
    };
}
