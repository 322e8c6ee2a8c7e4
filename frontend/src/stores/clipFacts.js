// The facts the sorts need beyond the clip records (playlist/clipFacts.js),
// asked for with every list load, when the library changes and after a play
// is counted. null until the first answer.
import { shallowRef } from 'vue';
import { GetClipFacts } from '../api/appService.js';
import { makeClipFacts } from '../playlist/clipFacts.js';

export const clipFacts = shallowRef(null);
let loadsStarted = 0;

// Settles when the answer is kept; only the latest request's answer is.
export function loadClipFacts() {
    const load = ++loadsStarted;
    return Promise.resolve()
        .then(() => GetClipFacts())
        .then((answer) => {
            if (load === loadsStarted) clipFacts.value = makeClipFacts(answer);
        })
        .catch((error) => console.error('Failed to read clip facts:', error));
}

// For tests: forget what was read.
export function resetClipFacts() {
    clipFacts.value = null;
    loadsStarted = 0;
}
