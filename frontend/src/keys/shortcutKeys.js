// The program's shortcut keys outside text fields: which key press means
// which action. The player library's own keys (space, the arrows) are not
// here and pass untouched; Escape is the root view's boss key and is
// handled apart.

// Actions, by the key's name (KeyboardEvent.key).
const BY_KEY = {
    PageDown: 'next',
    n: 'next',
    N: 'next',
    PageUp: 'prev',
    p: 'prev',
    P: 'prev',
    1: 'rate-1',
    2: 'rate-2',
    3: 'rate-3',
    4: 'rate-4',
    5: 'rate-5',
    v: 'orientation',
    V: 'orientation',
    l: 'playlist',
    L: 'playlist',
    c: 'category',
    C: 'category',
    f: 'fullscreen',
    F: 'fullscreen',
    '?': 'keys',
    F1: 'keys',
};

// With a keyboard layout whose letters are not Latin (or an input method
// that swallows the key's name), the physical key decides.
const BY_CODE = {
    KeyN: 'next',
    KeyP: 'prev',
    Digit1: 'rate-1',
    Digit2: 'rate-2',
    Digit3: 'rate-3',
    Digit4: 'rate-4',
    Digit5: 'rate-5',
    KeyV: 'orientation',
    KeyL: 'playlist',
    KeyC: 'category',
    KeyF: 'fullscreen',
};

const isLatinName = (key) => typeof key === 'string' && /^[\x20-\x7e]$/.test(key);

// The action a key-down asks for, or null. Presses with Ctrl, Alt or the
// logo key belong to the system and the web view (copy, find, ...); Shift
// is allowed, as "?" needs it on most keyboards.
export function shortcutFor(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return null;
    const byKey = BY_KEY[event.key];
    if (byKey) return byKey;
    if (isLatinName(event.key)) return null;
    return BY_CODE[event.code] ?? null;
}

// The rating that a rate action sets, or null for other actions.
export function ratingOf(action) {
    const match = /^rate-([1-5])$/.exec(action ?? '');
    return match ? Number(match[1]) : null;
}

// What the key sheet lists, in its order: the keys as printed on the
// keyboard, and the message that says what they do. The player's own keys
// and Escape are listed too, so that the sheet shows every key there is.
export const keySheetRows = [
    { keys: ['N', 'Page Down'], text: 'keys.next' },
    { keys: ['P', 'Page Up'], text: 'keys.prev' },
    { keys: ['1 – 5'], text: 'keys.rate' },
    { keys: ['V'], text: 'keys.orientation' },
    { keys: ['L'], text: 'keys.playlist' },
    { keys: ['C'], text: 'keys.category' },
    { keys: ['F'], text: 'keys.fullscreen' },
    { keys: ['Space'], text: 'keys.playPause' },
    { keys: ['←', '→'], text: 'keys.seek' },
    { keys: ['↑', '↓'], text: 'keys.volume' },
    { keys: ['Esc'], text: 'keys.boss' },
    { keys: ['?', 'F1'], text: 'keys.sheet' },
];
