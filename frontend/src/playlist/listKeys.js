// The playlist's own keys while the focus is in its list: a focus row that
// the arrows, Page Up/Down and Home/End move, Enter that plays it, and
// type-ahead that jumps to the next title starting with what was typed.
// Shift with a key marks rows as Shift+click does; Ctrl moves the focus
// alone, and Ctrl+Space or Ctrl+Enter marks or unmarks the focus row as
// Ctrl+click does. L, the panel's own key, closes it as the first key
// typed; within a typed title it is a letter. Plain functions of the key
// and the list's state.

// Typing after a pause this long starts a new prefix.
export const TYPE_AHEAD_PAUSE_MS = 1000;

const MOVES = new Set(['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End']);

// A character typed, not a key's name: one character (a letter, a digit, a
// CJK character), or text an input method composed.
function typedText(key) {
    if (typeof key !== 'string' || key.length === 0) return null;
    if ([...key].length === 1 || /[^\x00-\x7f]/.test(key)) return key;
    return null;
}

// What a key-down in the list asks for, or null when the list leaves the key
// to the page. `typing`: a typed prefix is still under way, so that Space
// goes on with it rather than playing or pausing.
export function listKeyOf(event, typing = false) {
    if (event.altKey || event.metaKey || event.isComposing) return null;
    const ctrl = Boolean(event.ctrlKey);
    const shift = Boolean(event.shiftKey);
    if (MOVES.has(event.key)) return { kind: 'move', key: event.key, mark: shift ? 'range' : null, alone: ctrl };
    if (event.key === 'Enter') {
        if (ctrl) return { kind: 'mark', how: 'toggle' };
        if (shift) return { kind: 'mark', how: 'range' };
        return { kind: 'play' };
    }
    if (event.key === ' ') {
        if (ctrl) return { kind: 'mark', how: 'toggle' };
        return typing ? { kind: 'type', text: ' ' } : null;
    }
    if (ctrl) return null;
    if (!typing && (event.key === 'l' || event.key === 'L')) return null;
    const text = typedText(event.key);
    return text === null ? null : { kind: 'type', text };
}

// The focus row after a move key, in a list of `count` rows of which
// `pageRows` fill the view. Without a focus row yet, any move starts at the
// first row (End at the last).
export function movedFocus(key, from, count, pageRows = 1) {
    if (count <= 0) return -1;
    const last = count - 1;
    const page = Math.max(1, pageRows);
    if (key === 'End') return last;
    if (from < 0 || from > last || key === 'Home') return 0;
    switch (key) {
        case 'ArrowDown':
            return Math.min(last, from + 1);
        case 'ArrowUp':
            return Math.max(0, from - 1);
        case 'PageDown':
            return Math.min(last, from + page);
        case 'PageUp':
            return Math.max(0, from - page);
        default:
            return from;
    }
}

// Titles compare folded: the same in either case, and full-width Latin
// letters from an input method as the plain ones.
const fold = (text) =>
    String(text ?? '')
        .normalize('NFKC')
        .toLocaleLowerCase();

// The first row from `start` on, going round the end, whose title starts
// with `prefix`; -1 when none does.
function firstStartingWith(titleOf, count, start, prefix) {
    for (let step = 0; step < count; step += 1) {
        const index = (start + step) % count;
        if (fold(titleOf(index)).startsWith(prefix)) return index;
    }
    return -1;
}

// Type-ahead: `text` typed at `now` (ms) with the focus row at `from`;
// `typed` is what was typed before ({ prefix, at }). Answers the row to
// focus (-1: none matches, the focus stays) and what has been typed now.
// A new prefix looks from the row after the focus; a longer one from the
// focus row itself, which keeps it while it still matches. The same letter
// typed again and again steps through the titles starting with it.
export function typeAhead({ titleOf, count, from, typed, text, now }) {
    const goesOn = typed && typed.prefix && now - typed.at <= TYPE_AHEAD_PAUSE_MS;
    const prefix = fold((goesOn ? typed.prefix : '') + text);
    const next = { prefix, at: now };
    if (count <= 0 || prefix.trim() === '') return { index: -1, typed: next };
    const characters = [...prefix];
    const oneLetter = characters.every((character) => character === characters[0]);
    const after = from < 0 ? 0 : (from + 1) % count;
    if (oneLetter) {
        const whole = characters.length > 1 ? firstStartingWith(titleOf, count, Math.max(0, from), prefix) : -1;
        if (whole >= 0) return { index: whole, typed: next };
        return { index: firstStartingWith(titleOf, count, after, characters[0]), typed: next };
    }
    return { index: firstStartingWith(titleOf, count, Math.max(0, from), prefix), typed: next };
}

// The marks a move with Shift makes, as the Shift+clicks it stands for:
// with nothing marked yet the row it starts from is marked first, so that
// Shift+Down marks that row and the next.
export function rangeClicksForMove(from, to, anyMarked) {
    if (to < 0) return [];
    return !anyMarked && from >= 0 && from !== to ? [from, to] : [to];
}
