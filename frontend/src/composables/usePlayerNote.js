// A short note over the player for a moment (the new speed, the loop's
// points): a new note takes the place of the one showing.
import { onBeforeUnmount, ref } from 'vue';

export const NOTE_SHOWN_MS = 1200;

export function usePlayerNote() {
    const note = ref(null);
    let hideTimer = null;

    function showNote(text) {
        note.value = text;
        clearTimeout(hideTimer);
        hideTimer = setTimeout(() => (note.value = null), NOTE_SHOWN_MS);
    }

    onBeforeUnmount(() => clearTimeout(hideTimer));
    return { note, showNote };
}
