// Clip pictures and lengths for the playlist's pictures view. Each clip has
// its own small reactive entry, so a picture that becomes ready redraws its
// own row and nothing else. A row asks when it is drawn; the back end answers
// from the thumbnail cache at once and announces pictures it had to make.
import { shallowRef } from 'vue';
import { GetVideoPicture, onBackendEvent } from '../api/appService.js';

export const PICTURE_EVENT = 'clip-picture-ready';

// entry.value: { state: 'unknown' | 'pending' | 'ready' | 'failed', url, duration }
const entries = new Map();
let unsubscribe = null;

const keyOf = (videoId, size) => `${size}:${videoId}`;

function entryFor(videoId, size) {
    const key = keyOf(videoId, size);
    let entry = entries.get(key);
    if (!entry) {
        entry = shallowRef({ state: 'unknown', url: '', duration: null });
        entries.set(key, entry);
    }
    return entry;
}

function take(record) {
    if (!record || !Number.isInteger(record.id)) {
        return;
    }
    const entry = entryFor(record.id, record.size === 'large' ? 'large' : 'normal');
    entry.value = {
        state: record.state,
        url: record.state === 'ready' ? record.url : '',
        duration: Number.isFinite(record.duration) ? record.duration : null,
    };
}

function listen() {
    if (!unsubscribe) {
        unsubscribe = onBackendEvent(PICTURE_EVENT, (event) => take(event.data));
    }
}

// Pictures as sharp as the screen draws them: the large size on a dense screen.
export function pictureSize() {
    return (globalThis.devicePixelRatio ?? 1) > 1 ? 'large' : 'normal';
}

// The entry of one clip's picture, by the clip's id; asks the back end unless the picture is
// known or on its way. Called for rows as they come into view, newest last,
// which the back end serves first.
export function pictureOf(videoId, size = pictureSize()) {
    listen();
    const entry = entryFor(videoId, size);
    const { state } = entry.value;
    if (state === 'unknown' || (state === 'pending' && !entry.asked)) {
        entry.asked = true;
        entry.value = { ...entry.value, state: 'pending' };
        GetVideoPicture(videoId, size)
            .then(take)
            .catch((error) => {
                entry.asked = false;
                entry.value = { state: 'unknown', url: '', duration: null };
                console.error('Failed to get clip picture:', error);
            });
    }
    return entry;
}

// A row that scrolled away and comes back asks again (the back end drops
// requests that waited too long behind newer ones).
export function forgetPending(videoId, size = pictureSize()) {
    const entry = entries.get(keyOf(videoId, size));
    if (entry && entry.value.state === 'pending') {
        entry.asked = false;
    }
}

// For tests: forget every entry and the subscription.
export function resetClipPictures() {
    entries.clear();
    unsubscribe?.();
    unsubscribe = null;
}
