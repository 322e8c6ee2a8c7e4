// Work the first screen does not need (the clip player's library, the rest
// of Element Plus and its icons) starts a while after that screen has been
// drawn. The drawn frame still has to be composed and handed to the window,
// on the same few processor cores: loading and compiling a megabyte of
// script meanwhile shows the first screen later.
const SETTLE_MS = 500;

export function afterFirstScreen(work, settleMs = SETTLE_MS) {
    requestAnimationFrame(() => setTimeout(work, settleMs));
}
