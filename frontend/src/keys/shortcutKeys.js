// The program's shortcut keys outside text fields: which key press means
// which action. The player library's own keys (Space, Left and Right) are
// not here and pass untouched, but for Space with no clip chosen; Escape is the root view's boss key and is
// handled apart; Ctrl+Q is the window's own and only listed.

// Actions, by the key's name (KeyboardEvent.key).
const BY_KEY = {
    // Space is the player's own, but with no clip chosen it starts the first.
    ' ': 'play-first',
    PageDown: 'next',
    n: 'next',
    N: 'next',
    PageUp: 'prev',
    p: 'prev',
    P: 'prev',
    0: 'rate-0',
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
    ArrowUp: 'volume-up',
    ArrowDown: 'volume-down',
    m: 'mute',
    M: 'mute',
    ',': 'frame-back',
    '.': 'frame-forward',
    Delete: 'trash-current',
    '[': 'slower',
    ']': 'faster',
    Backspace: 'normal-speed',
    '\\': 'normal-speed',
    r: 'repeat',
    R: 'repeat',
    b: 'ab-loop',
    B: 'ab-loop',
};

// With Shift held, the arrows seek farther than the player's own step.
const BY_SHIFTED_KEY = {
    ArrowLeft: 'seek-back-minute',
    ArrowRight: 'seek-forward-minute',
};

// With a keyboard layout whose letters are not Latin (or an input method
// that swallows the key's name), the physical key decides.
const BY_CODE = {
    KeyN: 'next',
    KeyP: 'prev',
    Digit0: 'rate-0',
    Digit1: 'rate-1',
    Digit2: 'rate-2',
    Digit3: 'rate-3',
    Digit4: 'rate-4',
    Digit5: 'rate-5',
    KeyV: 'orientation',
    KeyL: 'playlist',
    KeyC: 'category',
    KeyF: 'fullscreen',
    KeyM: 'mute',
    Comma: 'frame-back',
    Period: 'frame-forward',
    BracketLeft: 'slower',
    BracketRight: 'faster',
    Backslash: 'normal-speed',
    KeyR: 'repeat',
    KeyB: 'ab-loop',
};

// Held down, these act on every auto-repeat, as a player's volume and seek
// keys do; every other key acts once per press.
const REPEATING = new Set([
    'volume-up',
    'volume-down',
    'seek-back-minute',
    'seek-forward-minute',
    'frame-back',
    'frame-forward',
]);

// With Ctrl held: the playlist's selection and the undo of a change to many
// clips, by the physical key (Shift turns select-all into clear).
const BY_CTRL_CODE = { KeyA: 'select-all', KeyZ: 'undo' };
const BY_CTRL_SHIFT_CODE = { KeyA: 'clear-selection' };

function ctrlShortcutFor(event) {
    const table = event.shiftKey ? BY_CTRL_SHIFT_CODE : BY_CTRL_CODE;
    const code = event.code || `Key${String(event.key).toUpperCase()}`;
    return table[code] ?? null;
}

// With Alt held, the digits 1 to 9 choose the saved views in their order, by
// the physical key (Alt may change the character a layout gives).
function savedViewShortcutFor(event) {
    if (event.ctrlKey || event.metaKey || event.shiftKey) return null;
    const digit = event.code ? /^Digit([1-9])$/.exec(event.code)?.[1] : /^[1-9]$/.exec(String(event.key))?.[0];
    return digit ? `view-${digit}` : null;
}

// The saved view (1 to 9) that an action chooses, or null for other actions.
export function savedViewOf(action) {
    const match = /^view-([1-9])$/.exec(action ?? '');
    return match ? Number(match[1]) : null;
}

const isLatinName = (key) => typeof key === 'string' && /^[\x20-\x7e]$/.test(key);

// The action a key-down asks for, or null. Presses with Ctrl, Alt or the
// logo key belong to the system and the web view (copy, find, ...), but for
// the few Ctrl keys above and Alt with a digit; Shift is allowed, as "?" needs it on most keyboards.
export function shortcutFor(event) {
    if (event.altKey) return savedViewShortcutFor(event);
    if (event.metaKey) return null;
    if (event.ctrlKey) return ctrlShortcutFor(event);
    if (event.shiftKey && BY_SHIFTED_KEY[event.key]) return BY_SHIFTED_KEY[event.key];
    const byKey = BY_KEY[event.key];
    if (byKey) return byKey;
    if (isLatinName(event.key)) return null;
    return BY_CODE[event.code] ?? null;
}

export const repeatsWhenHeld = (action) => REPEATING.has(action);

// The rating that a rate action sets (0 clears it), or null for other actions.
export function ratingOf(action) {
    const match = /^rate-([0-5])$/.exec(action ?? '');
    return match ? Number(match[1]) : null;
}

// What the key sheet lists, in its order: the keys as printed on the
// keyboard, and the message that says what they do. The player's own keys
// and Escape are listed too, so that the sheet shows every key there is.
export const keySheetRows = [
    { keys: ['N', 'Page Down'], text: 'keys.next' },
    { keys: ['P', 'Page Up'], text: 'keys.prev' },
    { keys: ['1 – 5'], text: 'keys.rate' },
    { keys: ['0'], text: 'keys.clearRating' },
    { keys: ['V'], text: 'keys.orientation' },
    { keys: ['L'], text: 'keys.playlist' },
    { keys: ['C'], text: 'keys.category' },
    { keys: ['F'], text: 'keys.fullscreen' },
    { keys: ['Space'], text: 'keys.playPause' },
    { keys: ['Space', 'N'], text: 'keys.startFirst' },
    { keys: ['←', '→'], text: 'keys.seek' },
    { keys: ['Shift+←', 'Shift+→'], text: 'keys.seekMinute' },
    { keys: [',', '.'], text: 'keys.frameStep' },
    { keys: ['[', ']'], text: 'keys.speed' },
    { keys: ['Backspace', '\\'], text: 'keys.normalSpeed' },
    { keys: ['R'], text: 'keys.repeat' },
    { keys: ['B'], text: 'keys.abLoop' },
    { keys: ['↑', '↓'], text: 'keys.volume' },
    { keys: ['M'], text: 'keys.mute' },
    { keys: ['↑ ↓', 'Page Up/Down', 'Home/End'], text: 'keys.listMove' },
    { keys: ['Enter'], text: 'keys.listPlay' },
    { keys: ['A – Z'], text: 'keys.listTypeAhead' },
    { keys: ['Shift+↑ ↓', 'Ctrl+Space'], text: 'keys.listMark' },
    { keys: ['Ctrl+A'], text: 'selection.keySelectAll' },
    { keys: ['Ctrl+Shift+A'], text: 'selection.keyClear' },
    { keys: ['Ctrl+Z'], text: 'selection.keyUndo' },
    { keys: ['Delete'], text: 'selection.keyTrash' },
    { keys: ['Alt+1 – 9'], text: 'views.keyChoose' },
    { keys: ['Tab', 'Shift+Tab'], text: 'keys.focusNext' },
    { keys: ['Esc'], text: 'keys.boss' },
    { keys: ['?', 'F1'], text: 'keys.sheet' },
    { keys: ['Ctrl+Q'], text: 'keys.quit' },
];
