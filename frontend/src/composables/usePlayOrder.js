// Which clip comes next or before in the play list, in the chosen play order
// ('sequential' or 'random'), and whether the control bar's step buttons
// would let the user step at all.
import { ref } from 'vue';
import { nextClip, previousInList, stepButtonStates } from '../playback/playOrder.js';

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

    return {
        playMode,
        makeCurrent,
        playNext,
        playPrevious,
        nextAllowed: () => !stepStates().nextDisabled,
        previousAllowed: () => !stepStates().prevDisabled,
    };
}
