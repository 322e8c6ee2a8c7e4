// The panel's opening as the user meets it. A quick opening shows nothing;
// one still under way OPENING_SPINNER_DELAY_MS after the press that opened
// it shows a spinner until it is done (building the panel, before it could
// count, may have taken part of that time or all of it). The opening is
// done once `busy()` is false with the view there (the list it waited for
// is drawn); later work (a reload while open) shows nothing. The frame that
// paints it is marked on the page's timeline as OPENED_MARK, which the
// window benchmark reads; an opening rehearsed out of sight
// (PANEL_REHEARSAL provided) is not marked.
import { computed, inject, onBeforeUnmount, onMounted, ref, watch } from 'vue';
import { msSinceUserInput } from '../userInput.js';

export const OPENING_SPINNER_DELAY_MS = 150;
// A press longer ago than this did not open the panel.
const OPENING_PRESS_MS = 10000;
export const OPENED_MARK = 'tessel-playlist-opened';
export const PANEL_REHEARSAL = Symbol('panel rehearsal');

export function usePanelOpening(busy) {
    const opening = ref(true);
    const delayPassed = ref(false);
    let timer = null;
    let mounted = false;
    const rehearsal = inject(PANEL_REHEARSAL, false);

    function finish() {
        if (!opening.value) return;
        opening.value = false;
        stopWatching();
        if (rehearsal) return;
        requestAnimationFrame(() => setTimeout(() => globalThis.performance?.mark?.(OPENED_MARK), 0));
    }

    // After the render that draws the new list.
    const stopWatching = watch(busy, (isBusy) => mounted && !isBusy && finish(), { flush: 'post' });

    onMounted(() => {
        mounted = true;
        const sincePress = msSinceUserInput();
        const delay =
            sincePress < OPENING_PRESS_MS
                ? Math.max(0, OPENING_SPINNER_DELAY_MS - sincePress)
                : OPENING_SPINNER_DELAY_MS;
        timer = setTimeout(() => (delayPassed.value = true), delay);
        if (!busy()) finish();
    });
    onBeforeUnmount(() => {
        clearTimeout(timer);
        stopWatching();
    });

    const showSpinner = computed(() => opening.value && delayPassed.value);
    return { showSpinner };
}
