// Preview sheets of clips: the pictures over the player's progress bar and
// the moving pictures of the pictures view. Each clip has its own small
// reactive entry. The back end answers from its cache at once and announces
// sheets it had to make; a ready sheet's index is fetched and its picture
// loaded once, so that pointing at the bar only moves a picture already
// there and asks nothing more. A clip rewritten in place keeps its row and
// id: after each change in the library every sheet held is asked for again,
// which the back end answers from its cache, with a new address (v=) only
// for a clip that changed.
import { shallowRef } from 'vue';
import { GetVideoPreviews, onBackendEvent } from '../api/appService.js';
import { onLibraryChanged } from '../api/libraryEvents.js';
import { readSheetIndex } from '../playback/previewTiles.js';

export const PREVIEWS_EVENT = 'clip-previews-ready';

// entry.value: { state: 'unknown' | 'pending' | 'ready' | 'failed', url, sheet }
const entries = new Map();
let unsubscribes = [];

function entryFor(videoId) {
    let entry = entries.get(videoId);
    if (!entry) {
        entry = shallowRef({ state: 'unknown', url: '', sheet: null });
        entries.set(videoId, entry);
    }
    return entry;
}

// Resolves once the picture is in the page's image cache.
function loadPicture(url) {
    return new Promise((resolve, reject) => {
        const picture = new Image();
        picture.crossOrigin = 'anonymous';
        picture.onload = () => resolve();
        picture.onerror = () => reject(new Error(`cannot load ${url}`));
        picture.src = url;
    });
}

async function fetchIndex(url) {
    const answer = await fetch(url);
    if (!answer.ok) throw new Error(`${answer.status} for ${url}`);
    const sheet = readSheetIndex(await answer.json());
    if (!sheet) throw new Error(`no sheet index at ${url}`);
    return sheet;
}

async function take(record) {
    if (!record || !Number.isInteger(record.id)) return;
    const entry = entryFor(record.id);
    if (record.state !== 'ready') {
        entry.value = { state: record.state === 'pending' ? 'pending' : 'failed', url: '', sheet: null };
        return;
    }
    if (entry.value.state === 'ready' && entry.value.url === record.sheet_url) return;
    try {
        const [sheet] = await Promise.all([fetchIndex(record.index_url), loadPicture(record.sheet_url)]);
        entry.value = { state: 'ready', url: record.sheet_url, sheet };
    } catch (error) {
        entry.value = { state: 'failed', url: '', sheet: null };
        console.error('Failed to load clip previews:', error);
    }
}

function ask(videoId, entry) {
    Promise.resolve()
        .then(() => GetVideoPreviews(videoId))
        .then(take)
        .catch((error) => {
            entry.value = { state: 'unknown', url: '', sheet: null };
            console.error('Failed to get clip previews:', error);
        });
}

// Sheets still being made are announced anyway; the others may be stale.
function askAgain() {
    for (const [videoId, entry] of entries) {
        if (entry.value.state === 'ready' || entry.value.state === 'failed') ask(videoId, entry);
    }
}

function listen() {
    if (unsubscribes.length === 0) {
        unsubscribes = [onBackendEvent(PREVIEWS_EVENT, (event) => take(event.data)), onLibraryChanged(askAgain)];
    }
}

// The entry of one clip's sheet, by the clip's id; asks the back end once,
// and again after a change in the library.
export function previewsOf(videoId) {
    listen();
    const entry = entryFor(videoId);
    if (entry.value.state === 'unknown') {
        entry.value = { ...entry.value, state: 'pending' };
        ask(videoId, entry);
    }
    return entry;
}

// For tests: forget every entry and the subscription.
export function resetClipPreviews() {
    entries.clear();
    for (const stop of unsubscribes) stop?.();
    unsubscribes = [];
}
