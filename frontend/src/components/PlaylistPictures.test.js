// The playlist's pictures view: the switch in the header, the remembered
// choice, pictures and lengths per row, and pictures that arrive later.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';

vi.mock('../api/appService.js', () => ({
    GetClipFacts: vi.fn(async () => null),
    GetCategories: vi.fn(async () => []),
    GetFilteredVideos: vi.fn(async () => []),
    GetPlaylistSort: vi.fn(async () => ({ key: 'added', descending: false, seed: 0 })),
    SavePlaylistSort: vi.fn(),
    CheckPlaylistView: vi.fn(),
    SetPlaylistView: vi.fn(async () => null),
    GetVideoPicture: vi.fn(),
    onBackendEvent: vi.fn(),
    GetPlayMemory: vi.fn(async () => null),
}));

import * as service from '../api/appService.js';
import { Video } from '../api/models.js';
import { applyLanguage, translate } from '../i18n/index.js';
import { supportedLanguages } from '../i18n/index.js';
import { resetClipPictures } from '../stores/clipPictures.js';
import { resetPlaylistView } from '../stores/playlistView.js';
import {
    forgetPlayMemory,
    loadPlayMemory,
    rememberPlay,
    rememberPosition,
    resumeChoice,
} from '../stores/playMemory.js';
import Playlist from './Playlist.vue';

const clip = (id) => new Video({ id, title: `clip ${id}`, file_path: `dir/clip ${id}.mp4`, url: `http://x/${id}` });
const LIBRARY = [clip(1), clip(2), clip(3)];
const pictureUrl = (id) => `http://127.0.0.1:19790/thumb/dir/clip%20${id}.mp4?size=normal&v=1`;

let wrapper;
let deliverEvent;

function backEnd({ view = 'titles', ready = [1, 3], durations = { 1: 75, 2: 4000, 3: 9 } } = {}) {
    vi.mocked(service.CheckPlaylistView).mockResolvedValue(view);
    vi.mocked(service.onBackendEvent).mockImplementation((name, callback) => {
        deliverEvent = (data) => callback({ name, data });
        return () => {};
    });
    vi.mocked(service.GetVideoPicture).mockImplementation(async (id, size) => {
        const isReady = ready.includes(id);
        return {
            id,
            size,
            state: isReady ? 'ready' : 'pending',
            url: isReady ? pictureUrl(id) : '',
            duration: isReady ? durations[id] : null,
        };
    });
}

async function mountPanel(props = {}) {
    wrapper = mount(Playlist, {
        props: { videos: LIBRARY, currentVideo: null, playMode: 'sequential', ...props },
        global: { plugins: [ElementPlus] },
        attachTo: document.body,
    });
    await flushPromises();
}

const rows = () => [...wrapper.element.querySelectorAll('.playlist-item')];
const find = (selector) => wrapper.element.querySelector(selector);

beforeEach(() => {
    vi.clearAllMocks();
    resetPlaylistView();
    resetClipPictures();
    applyLanguage('en');
    vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
    wrapper?.unmount();
    document.body.innerHTML = '';
    vi.restoreAllMocks();
});

describe('view switch', () => {
    it('opens in the titles view by default: titles only, no pictures asked for', async () => {
        backEnd();
        await mountPanel();
        expect(rows().map((row) => row.textContent.trim())).toEqual(['clip 1', 'clip 2', 'clip 3']);
        expect(find('.picture-box')).toBeNull();
        expect(service.GetVideoPicture).not.toHaveBeenCalled();
    });

    it('switches to pictures and back, and stores each choice', async () => {
        backEnd();
        await mountPanel();
        await find('.view-toggle').click();
        await flushPromises();
        expect(service.SetPlaylistView).toHaveBeenLastCalledWith('pictures');
        expect(wrapper.element.querySelectorAll('.picture-box')).toHaveLength(3);
        await find('.view-toggle').click();
        await flushPromises();
        expect(service.SetPlaylistView).toHaveBeenLastCalledWith('titles');
        expect(find('.picture-box')).toBeNull();
    });

    it('opens in the remembered pictures view, also on the next opening', async () => {
        backEnd({ view: 'pictures' });
        await mountPanel();
        expect(wrapper.element.querySelectorAll('.picture-row')).toHaveLength(3);
        wrapper.unmount();
        await mountPanel();
        expect(wrapper.element.querySelectorAll('.picture-row')).toHaveLength(3);
        expect(service.CheckPlaylistView).toHaveBeenCalledTimes(1);
    });

    it('keeps a choice made before the stored view has arrived', async () => {
        backEnd();
        let answer;
        vi.mocked(service.CheckPlaylistView).mockReturnValue(new Promise((resolve) => (answer = resolve)));
        await mountPanel();
        await find('.view-toggle').click();
        await flushPromises();
        answer('titles');
        await flushPromises();
        expect(find('.picture-row')).not.toBeNull();
    });

    it('keeps the new view for this run when storing it fails', async () => {
        backEnd();
        vi.mocked(service.SetPlaylistView).mockRejectedValueOnce(new Error('disk full'));
        await mountPanel();
        await find('.view-toggle').click();
        await flushPromises();
        expect(find('.picture-row')).not.toBeNull();
        expect(console.error).toHaveBeenCalledWith('Failed to save playlist view:', expect.any(Error));
    });

    it.each(supportedLanguages)('has a tooltip text of its own in %s for both directions', (language) => {
        applyLanguage(language);
        for (const key of ['playlist.picturesView', 'playlist.titlesView']) {
            expect(translate(key)).not.toBe(key);
        }
        expect(translate('playlist.picturesView')).not.toBe(translate('playlist.titlesView'));
    });
});

describe('pictures view', () => {
    it('shows each clip with its picture, title and length; a missing picture as a placeholder', async () => {
        backEnd({ view: 'pictures' });
        await mountPanel({ currentVideo: LIBRARY[1] });
        const shown = rows().map((row) => ({
            title: row.querySelector('.picture-title').textContent.trim(),
            picture: row.querySelector('img')?.getAttribute('src') ?? null,
            length: row.querySelector('.picture-duration').textContent.trim(),
            active: row.classList.contains('active'),
        }));
        expect(shown).toEqual([
            { title: 'clip 1', picture: pictureUrl(1), length: '1:15', active: false },
            { title: 'clip 2', picture: null, length: '', active: true },
            { title: 'clip 3', picture: pictureUrl(3), length: '0:09', active: false },
        ]);
        expect(service.GetVideoPicture.mock.calls).toEqual([
            [1, 'normal'],
            [2, 'normal'],
            [3, 'normal'],
        ]);
    });

    it('puts a picture in place when it is ready, redrawing only its row', async () => {
        backEnd({ view: 'pictures' });
        await mountPanel();
        const firstPicture = rows()[0].querySelector('img');
        deliverEvent({ id: 2, size: 'normal', state: 'ready', url: pictureUrl(2), duration: 4000 });
        await flushPromises();
        expect(rows()[1].querySelector('img').getAttribute('src')).toBe(pictureUrl(2));
        expect(rows()[1].querySelector('.picture-duration').textContent.trim()).toBe('1:06:40');
        expect(rows()[0].querySelector('img')).toBe(firstPicture);
    });

    it('keeps the placeholder for a clip whose picture cannot be made, and ignores odd events', async () => {
        backEnd({ view: 'pictures' });
        await mountPanel();
        deliverEvent({ id: 2, size: 'normal', state: 'failed', url: '', duration: null });
        deliverEvent(null);
        deliverEvent({ nonsense: true });
        deliverEvent({ id: 2, size: 'large', state: 'ready', url: pictureUrl(2), duration: 1 });
        await flushPromises();
        expect(rows()[1].querySelector('img')).toBeNull();
        expect(rows()[1].querySelector('.picture-box').classList.contains('failed')).toBe(true);
    });

    it('emits play-video with the clicked record', async () => {
        backEnd({ view: 'pictures' });
        await mountPanel();
        rows()[2].click();
        expect(wrapper.emitted('play-video')).toEqual([[LIBRARY[2]]]);
    });

    it('asks only for the pictures of rows in view of a long list', async () => {
        backEnd({ view: 'pictures', ready: [] });
        const many = Array.from({ length: 20000 }, (_, index) => clip(index + 1));
        await mountPanel({ videos: many });
        const asked = service.GetVideoPicture.mock.calls.length;
        expect(asked).toBeGreaterThan(5);
        expect(asked).toBeLessThan(60);
        expect(asked).toBe(rows().length);
    });
});

describe('what was played', () => {
    const line = (row) => row.querySelector('.resume-watched');
    const marked = () => rows().map((row) => row.querySelector('.unplayed-mark') !== null);

    it('shows where a clip left part-way goes on from, and marks clips never played', async () => {
        backEnd({ view: 'pictures' });
        resumeChoice.value = 'longer_than_a_minute';
        vi.mocked(service.GetPlayMemory).mockResolvedValueOnce([
            { video_id: 1, position: 30, length: 120, play_count: 2, last_played: 1700000000 },
            // Too short to resume under the default choice: no line.
            { video_id: 3, position: 5, length: 12, play_count: 1, last_played: 1700000100 },
        ]);
        await loadPlayMemory();
        await mountPanel();
        expect(rows().map((row) => line(row)?.style.width ?? null)).toEqual(['25%', null, null]);
        resumeChoice.value = 'always';
        await flushPromises();
        expect(rows().map((row) => line(row)?.style.width ?? null)).toEqual(['25%', null, '41.66666666666667%']);
        resumeChoice.value = 'never';
        await flushPromises();
        expect(rows().map((row) => line(row))).toEqual([null, null, null]);
        resumeChoice.value = 'longer_than_a_minute';
        expect(marked()).toEqual([false, true, false]);
        expect(rows()[1].querySelector('.unplayed-mark').getAttribute('title')).toBe('Never played');

        // The player's own saves and counts show at once.
        rememberPosition(2, 100, 400);
        rememberPlay(2);
        rememberPosition(1, 0, 120);
        await flushPromises();
        expect(rows().map((row) => line(row)?.style.width ?? null)).toEqual([null, '25%', null]);
        expect(marked()).toEqual([false, false, false]);

        forgetPlayMemory();
        await flushPromises();
        expect(rows().map((row) => line(row))).toEqual([null, null, null]);
        expect(marked()).toEqual([true, true, true]);
    });
});
