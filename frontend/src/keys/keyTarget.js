// Where a key press lands, as the page's own keys see it: a text field keeps
// its keys, and a dialog of the UI library that is up keeps the shortcut
// keys. Only what is drawn counts. A field hidden with its dialog, or taken
// out of the page with its panel, may still be the focused element (engines
// differ in when they move the focus off it), and a closed dialog's overlay
// stays in the page hidden: neither may keep a key from the page for good.

import { listKeyOf } from '../playlist/listKeys.js';

function hiddenBy(element) {
    return element.hidden || getComputedStyle(element).display === 'none';
}

// In the page and drawn: neither it nor any element around it is hidden.
export function isDrawn(element) {
    if (!(element instanceof Element) || !element.isConnected) return false;
    for (let node = element; node; node = node.parentElement) {
        if (hiddenBy(node)) return false;
    }
    return true;
}

function isField(target) {
    return target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || Boolean(target.isContentEditable);
}

// A text field, text area or editable content that the user can see.
export function takesTyping(target) {
    return target instanceof Element && isField(target) && isDrawn(target);
}

// A dialog or confirmation box of the UI library shows.
export function dialogUp(page = document) {
    return [...page.querySelectorAll('.el-overlay')].some(isDrawn);
}

// A slider that the user can see (the stars) keeps its arrow keys.
export function sliderTakesArrows(event) {
    if (!event.key.startsWith('Arrow') || !(event.target instanceof Element)) return false;
    const slider = event.target.closest('[role="slider"]');
    return Boolean(slider) && isDrawn(slider);
}

// The playlist's list has the focus by the keyboard and uses the key itself
// (its focus row, type-ahead): the page's own keys leave it alone.
export function listTakesKey(event) {
    const list = event.target instanceof Element ? event.target.closest('.playlist-items[data-keys]') : null;
    return Boolean(list) && listKeyOf(event, list.hasAttribute('data-typing')) !== null;
}

const CONTROLS =
    'button, a[href], select, summary, [role="button"], [role="checkbox"], [role="radio"], [role="switch"], [role="tab"], [role="slider"], [role="option"], [role="menuitem"]';

// Space or Enter on a focused control presses it, whatever the page's keys say.
export function pressesControl(event) {
    if (event.key !== ' ' && event.key !== 'Enter') return false;
    return event.target instanceof Element && Boolean(event.target.closest(CONTROLS));
}
