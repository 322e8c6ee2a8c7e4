// The page's keys, heard in the capture phase before any element's own
// handlers. Escape closes the key sheet if it is up and otherwise toggles the
// boss screen; the shortcut keys act like the controls they stand for. Held
// down, a key acts once (the volume, seek and frame keys act on every
// repeat); under the boss screen, in text fields and while a dialog of the
// UI library is up no shortcut acts, a focused slider (the stars) keeps
// its arrow keys, the playlist's focused list the keys it uses, and a
// focused button its Space and Enter.
import { onBeforeUnmount, onMounted } from 'vue';
import { ratingOf, repeatsWhenHeld, savedViewOf, shortcutFor } from '../keys/shortcutKeys.js';
import { dialogUp, listTakesKey, pressesControl, sliderTakesArrows, takesTyping } from '../keys/keyTarget.js';

// actions: action name → what it does; rate(stars) for the rating keys;
// chooseView(n) for Alt+1..9;
// available: action name → whether it applies now (a key that does not
// apply is left to the page, as if it had no action).
export function useShortcutKeys({
    actions,
    rate,
    chooseView = () => {},
    available = {},
    showKeySheet,
    showBossScreen,
    toggleBossScreen,
}) {
    // The auto-repeats of an Escape that closed the key sheet belong to that
    // press: they do not open the boss screen.
    let escapeClosedSheet = false;

    function onEscape(event) {
        if (takesTyping(event.target)) return;
        event.preventDefault();
        event.stopPropagation();
        event.stopImmediatePropagation();
        if (!event.repeat) escapeClosedSheet = false;
        if (showKeySheet.value) {
            showKeySheet.value = false;
            escapeClosedSheet = true;
            return;
        }
        if (escapeClosedSheet) return;
        toggleBossScreen();
    }

    function onShortcutKey(event) {
        const action = shortcutFor(event);
        if (!action || takesTyping(event.target) || showBossScreen.value || dialogUp()) return;
        if (sliderTakesArrows(event) || listTakesKey(event) || pressesControl(event)) return;
        if (available[action] && !available[action]()) return;
        event.preventDefault();
        event.stopPropagation();
        if (event.repeat && !repeatsWhenHeld(action)) return;
        const rating = ratingOf(action);
        const view = savedViewOf(action);
        if (rating !== null) rate(rating);
        else if (view !== null) chooseView(view);
        else actions[action]();
    }

    function onKeyDown(event) {
        if (event.key === 'Escape' || event.keyCode === 27) onEscape(event);
        else onShortcutKey(event);
    }

    onMounted(() => window.addEventListener('keydown', onKeyDown, true));
    onBeforeUnmount(() => window.removeEventListener('keydown', onKeyDown, true));
}
