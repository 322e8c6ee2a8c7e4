// A part that comes and goes (a side panel, the Duplicates view): when it
// goes with the keyboard's focus inside it, the focus goes back to the
// control that was focused when it came (the button that opened it), so
// that Tab goes on from there rather than from the page's start.
import { nextTick, watch } from 'vue';

export function useFocusReturn(shown) {
    let before = null;
    watch(
        shown,
        async (now) => {
            if (now) {
                before = document.activeElement;
                return;
            }
            await nextTick();
            const active = document.activeElement;
            const lost = !active || active === document.body || !active.isConnected;
            if (lost && before instanceof HTMLElement && before !== document.body && before.isConnected) {
                before.focus({ preventScroll: true });
            }
            before = null;
        },
        { flush: 'pre' },
    );
}
