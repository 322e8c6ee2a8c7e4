// Work the first screen does not need (the clip player's library, the rest
// of Element Plus and its icons) starts a while after that screen has been
// drawn. The drawn frame still has to be composed and handed to the window,
// on the same few processor cores: loading and compiling a megabyte of
// script meanwhile shows the first screen later. Nor does it start while
// the user is at work: a click or a key within QUIET_MS puts it off, so
// that what the click opens does not wait behind it.
import { msSinceUserInput } from './userInput.js';

const SETTLE_MS = 500;
const QUIET_MS = 300;

function whenQuiet(work) {
    const wait = QUIET_MS - msSinceUserInput();
    if (wait > 0) setTimeout(() => whenQuiet(work), wait);
    else work();
}

export function afterFirstScreen(work, settleMs = SETTLE_MS) {
    requestAnimationFrame(() => setTimeout(() => whenQuiet(work), settleMs));
}
