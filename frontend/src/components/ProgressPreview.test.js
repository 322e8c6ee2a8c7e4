// Pictures over the progress bar: asked for when a clip becomes current and
// for the next clip ahead of time; only the library's time while the sheet
// is not ready; the picture of the moment under the pointer (or the dragged
// button) once it is, with no request per pointer move.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';

vi.mock('../api/appService.js', () => ({
    GetVideoPreviews: vi.fn(),
    onBackendEvent: vi.fn(),
}));
vi.mock('../api/libraryEvents.js', () => ({
    onLibraryChanged: vi.fn(),
}));

import * as service from '../api/appService.js';
import { onLibraryChanged } from '../api/libraryEvents.js';
import { resetClipPreviews } from '../stores/clipPreviews.js';
import ProgressPreview from './ProgressPreview.vue';

const sheetUrl = (id, v = 1) => `http://127.0.0.1:19790/preview/clip${id}.mp4?part=sheet&v=${v}`;
const indexUrl = (id, v = 1) => `http://127.0.0.1:19790/preview/clip${id}.mp4?part=index&v=${v}`;
// 100 s in 50 moments, 2 s apart: 10 columns, 5 rows of 160 x 90.
const INDEX = {
    times: Array.from({ length: 50 }, (_, i) => i * 2),
    columns: 10,
    rows: 5,
    tile_width: 160,
    tile_height: 90,
    duration: 100,
};
// The bar runs from x = 100 to x = 500 at y = 560, in a player box at (0, 0) of 600 x 600.
const BAR = { left: 100, width: 400, top: 560, height: 3 };

let wrapper;
let deliverEvent;
let libraryChanged;
let loadedPictures;

function fakePlayer() {
    const root = document.createElement('div');
    root.innerHTML =
        '<xg-progress class="xgplayer-progress"><xg-outer class="xgplayer-progress-outer"></xg-outer></xg-progress>';
    document.body.appendChild(root);
    root.getBoundingClientRect = () => ({ left: 0, top: 0, width: 600, height: 600 });
    root.querySelector('.xgplayer-progress-outer').getBoundingClientRect = () => BAR;
    return { root, duration: 100 };
}

const bar = (player) => player.root.querySelector('.xgplayer-progress');
const picture = () => wrapper.element.parentNode?.querySelector?.('.progress-preview') ?? null;
const point = (target, type, x) =>
    target.dispatchEvent(new MouseEvent(type, { bubbles: true, clientX: x, clientY: BAR.top }));

beforeEach(() => {
    vi.mocked(onLibraryChanged).mockImplementation((callback) => {
        libraryChanged = callback;
        return () => {};
    });
    vi.mocked(service.onBackendEvent).mockImplementation((name, callback) => {
        deliverEvent = (data) => callback({ name, data });
        return () => {};
    });
    vi.mocked(service.GetVideoPreviews).mockImplementation(async (id) => ({
        id,
        state: 'pending',
        sheet_url: '',
        index_url: '',
    }));
    vi.stubGlobal(
        'fetch',
        vi.fn(async () => ({ ok: true, json: async () => INDEX })),
    );
    loadedPictures = [];
    vi.stubGlobal(
        'Image',
        class {
            set src(url) {
                loadedPictures.push(url);
                setTimeout(() => this.onload(), 0);
            }
        },
    );
});

afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    document.body.innerHTML = '';
    resetClipPreviews();
    vi.unstubAllGlobals();
    vi.clearAllMocks();
});

async function mountPreview(props) {
    const holder = document.createElement('div');
    document.body.appendChild(holder);
    wrapper = mount(ProgressPreview, { props, attachTo: holder });
    await flushPromises();
}

async function sheetReady(id) {
    deliverEvent({ id, state: 'ready', sheet_url: sheetUrl(id), index_url: indexUrl(id) });
    await vi.waitFor(() => expect(loadedPictures).toContain(sheetUrl(id)));
    await flushPromises();
    await new Promise((resolve) => setTimeout(resolve, 0));
    await flushPromises();
}

describe('asking for sheets', () => {
    it('asks for the current clip and the next one ahead of time, once each', async () => {
        const player = fakePlayer();
        await mountPreview({ player, video: { id: 1 }, nextVideo: { id: 2 } });
        expect(service.GetVideoPreviews.mock.calls).toEqual([[1], [2]]);
        await wrapper.setProps({ video: { id: 2 }, nextVideo: { id: 3 } });
        await flushPromises();
        expect(service.GetVideoPreviews.mock.calls).toEqual([[1], [2], [3]]);
    });
});

describe('a clip rewritten while the program runs', () => {
    it('shows its new sheet after the library changes, and reloads nothing for an unchanged one', async () => {
        const player = fakePlayer();
        await mountPreview({ player, video: { id: 1 }, nextVideo: { id: 2 } });
        await sheetReady(1);
        await sheetReady(2);
        const shownSheet = async () => {
            point(bar(player), 'mouseenter', 300);
            point(bar(player), 'mousemove', 300);
            await flushPromises();
            const shown = picture()?.querySelector('img').src ?? null;
            point(bar(player), 'mouseleave', 300);
            await flushPromises();
            return shown;
        };
        expect(await shownSheet()).toBe(sheetUrl(1));

        // Clip 1 was rewritten: its sheet is made again, under a new address.
        vi.mocked(service.GetVideoPreviews).mockImplementation(async (id) =>
            id === 1
                ? { id, state: 'pending', sheet_url: '', index_url: '' }
                : { id, state: 'ready', sheet_url: sheetUrl(id), index_url: indexUrl(id) },
        );
        service.GetVideoPreviews.mockClear();
        libraryChanged();
        await flushPromises();
        expect(service.GetVideoPreviews.mock.calls.map(([id]) => id).sort()).toEqual([1, 2]);
        expect(await shownSheet()).toBeNull();
        deliverEvent({ id: 1, state: 'ready', sheet_url: sheetUrl(1, 2), index_url: indexUrl(1, 2) });
        await vi.waitFor(() => expect(loadedPictures).toContain(sheetUrl(1, 2)));
        // The sheet shows once its picture and index are both in, which a busy
        // test run may take a few turns of the event loop to bring.
        await vi.waitFor(async () => expect(await shownSheet()).toBe(sheetUrl(1, 2)), { timeout: 5000 });
        expect(loadedPictures).toEqual([sheetUrl(1), sheetUrl(2), sheetUrl(1, 2)]);
    });
});

describe('pointing at the bar', () => {
    it('shows nothing of its own until the sheet is ready, then the picture of the moment', async () => {
        const player = fakePlayer();
        await mountPreview({ player, video: { id: 1 }, nextVideo: null });
        point(bar(player), 'mouseenter', 300);
        await flushPromises();
        expect(picture()).toBeNull();

        await sheetReady(1);
        const asked = service.GetVideoPreviews.mock.calls.length;
        const fetched = fetch.mock.calls.length;
        const cases = [
            // pointer x, moment shown, its place in the sheet, the picture's left edge
            // (centred on the pointer, kept inside the player)
            [100, 0, '0px 0px', 20],
            [300, 25, '-800px -180px', 220],
            [307, 25, '-800px -180px', 227],
            [309, 26, '-960px -180px', 229],
            [500, 49, '-1440px -360px', 420],
            [590, 49, '-1440px -360px', 436],
        ];
        for (const [x, moment, position, left] of cases) {
            point(bar(player), 'mousemove', x);
            await flushPromises();
            expect(picture()?.dataset.moment).toBe(String(moment));
            expect(picture().querySelector('img').src).toBe(sheetUrl(1));
            const sheet = picture().querySelector('img').style;
            expect(`${sheet.left} ${sheet.top}`).toBe(position);
            expect(picture().style.left).toBe(`${left}px`);
            // Above the bar, with room for the library's time label.
            expect(picture().style.top).toBe(`${BAR.top - 30 - 90}px`);
        }
        expect(service.GetVideoPreviews.mock.calls.length).toBe(asked);
        expect(fetch.mock.calls.length).toBe(fetched);
        expect(loadedPictures).toEqual([sheetUrl(1)]);

        point(bar(player), 'mouseleave', 500);
        await flushPromises();
        expect(picture()).toBeNull();
    });

    it('follows a drag beyond the bar until the button is let go', async () => {
        const player = fakePlayer();
        await mountPreview({ player, video: { id: 1 }, nextVideo: null });
        await sheetReady(1);
        point(bar(player), 'mouseenter', 200);
        point(bar(player), 'mousedown', 200);
        point(bar(player), 'mouseleave', 200);
        point(document, 'mousemove', 450);
        await flushPromises();
        expect(picture()?.dataset.moment).toBe(String(Math.floor(((450 - 100) / 400) * 50)));
        point(document, 'mousemove', 900);
        await flushPromises();
        expect(picture()?.dataset.moment).toBe('49');
        point(document, 'mouseup', 900);
        await flushPromises();
        expect(picture()).toBeNull();
    });

    it('shows only the time for a clip whose sheet cannot be made', async () => {
        const player = fakePlayer();
        await mountPreview({ player, video: { id: 4 }, nextVideo: null });
        deliverEvent({ id: 4, state: 'failed', sheet_url: '', index_url: '' });
        point(bar(player), 'mouseenter', 300);
        await flushPromises();
        expect(picture()).toBeNull();
    });
});
