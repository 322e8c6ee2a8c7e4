// The playlist panel opened unseen after start, so that the user's first
// opening costs what later ones do.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { createApp } from 'vue';
import ElementPlus from 'element-plus';

vi.mock('./api/appService.js', () => ({
    GetClipFacts: vi.fn(async () => null),
    GetCategories: vi.fn(async () => []),
    GetFilteredVideos: vi.fn(async () => []),
    GetPlaylistSort: vi.fn(async () => ({ key: 'added', descending: false, seed: 0 })),
    SavePlaylistSort: vi.fn(),
    CheckPlaylistView: vi.fn(async () => 'titles'),
    SetPlaylistView: vi.fn(async () => null),
    GetVideoPicture: vi.fn(async (id, size) => ({ id, size, state: 'pending', url: '', duration: null })),
    onBackendEvent: vi.fn(() => () => {}),
}));

import * as service from './api/appService.js';
import { OPENED_MARK } from './composables/usePanelOpening.js';
import { resetPlaylistView } from './stores/playlistView.js';
import Playlist from './components/Playlist.vue';
import { rehearsePanel } from './panelRehearsal.js';

let frames;
let firstScreen;
const app = createApp({});
app.use(ElementPlus);

// One frame drawn: the callbacks that waited for it run, then the task after it.
async function drawFrame() {
    const waiting = frames.splice(0);
    for (const draw of waiting) draw();
    vi.advanceTimersByTime(0);
    await flushPromises();
}
const rehearsal = () => document.querySelector('.panel-rehearsal');
const rows = () => document.querySelectorAll('.panel-rehearsal .playlist-item').length;

function start() {
    return rehearsePanel(app, Playlist, { when: (work) => (firstScreen = work) });
}

beforeEach(() => {
    frames = [];
    firstScreen = null;
    vi.clearAllMocks();
    resetPlaylistView();
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((draw) => frames.push(draw));
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    performance.clearMarks(OPENED_MARK);
});

afterEach(() => {
    document.body.innerHTML = '';
    vi.useRealTimers();
    vi.restoreAllMocks();
});

describe('the panel rehearsed after start', () => {
    it('waits for the first screen, opens out of sight as a real opening does, and goes again', async () => {
        start();
        await flushPromises();
        expect(rehearsal()).toBeNull();

        firstScreen();
        await flushPromises();
        const host = rehearsal();
        expect(host).not.toBeNull();
        expect(Number(host.style.opacity)).toBeLessThanOrEqual(0.01);
        expect(host.style.pointerEvents).toBe('none');
        expect(host.getAttribute('aria-hidden')).toBe('true');
        expect(host.querySelector('.playlist-panel')).not.toBeNull();
        expect(rows()).toBe(0); // still waiting for its list

        await drawFrame();
        expect(rows()).toBeGreaterThan(0);

        for (let frame = 0; frame < 20 && rehearsal(); frame++) await drawFrame();
        expect(rehearsal()).toBeNull();
        expect(document.querySelector('.playlist-panel')).toBeNull();
        expect(performance.getEntriesByName(OPENED_MARK)).toHaveLength(0);
    });

    it.each(['pointerdown', 'keydown', 'click'])('stops at once on a %s from the user', async (type) => {
        start();
        firstScreen();
        await flushPromises();
        expect(rehearsal()).not.toBeNull();

        window.dispatchEvent(new Event(type));
        expect(rehearsal()).toBeNull();
        for (let frame = 0; frame < 10; frame++) await drawFrame();
        expect(rehearsal()).toBeNull();
    });

    it.each(['pointerdown', 'keydown', 'click'])('is called off by a %s before its time', async (type) => {
        start();
        window.dispatchEvent(new Event(type));
        firstScreen();
        for (let frame = 0; frame < 10; frame++) await drawFrame();
        expect(rehearsal()).toBeNull();
        expect(service.CheckPlaylistView).not.toHaveBeenCalled();
    });

    const playing = () => {
        const video = document.createElement('video');
        Object.defineProperty(video, 'paused', { value: false });
        return video;
    };
    const userHas = {
        'the panel open': () => Object.assign(document.createElement('div'), { className: 'playlist-panel' }),
        'a clip playing': playing,
    };
    it.each(Object.keys(userHas))('does not start with %s', async (what) => {
        start();
        document.body.append(userHas[what]());
        firstScreen();
        for (let frame = 0; frame < 10; frame++) await drawFrame();
        expect(rehearsal()).toBeNull();
        expect(service.CheckPlaylistView).not.toHaveBeenCalled();
    });

    it.each(Object.keys(userHas))('goes at once when the user gets %s meanwhile', async (what) => {
        start();
        firstScreen();
        await flushPromises();
        expect(rehearsal()).not.toBeNull();
        document.body.append(userHas[what]());
        await drawFrame();
        expect(rehearsal()).toBeNull();
        for (let frame = 0; frame < 10; frame++) await drawFrame();
        expect(rehearsal()).toBeNull();
    });

    it('goes on beside the player while no clip plays', async () => {
        document.body.append(document.createElement('video'));
        start();
        firstScreen();
        await flushPromises();
        expect(rehearsal()).not.toBeNull();
    });

    it('draws no rows in the pictures view, so that no picture is asked for', async () => {
        service.CheckPlaylistView.mockResolvedValueOnce('pictures');
        start();
        firstScreen();
        for (let frame = 0; frame < 20; frame++) await drawFrame();
        expect(service.GetVideoPicture).not.toHaveBeenCalled();
        expect(rehearsal()).toBeNull();
    });
});
