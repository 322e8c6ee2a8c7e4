import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';
import { defineComponent, h } from 'vue';

vi.mock('./api/appService.js', () => ({
    GetClipFacts: vi.fn(async () => null),
    CheckServerPort: vi.fn(async () => 19790),
    CheckVideoPath: vi.fn(),
    CheckLanguage: vi.fn(),
    GetPlaylistSort: vi.fn(async () => ({ key: 'added', descending: false, seed: 0 })),
    SavePlaylistSort: vi.fn(),
    CheckPlaylistView: vi.fn(async () => 'titles'),
    GetVideoList: vi.fn(),
    SelectDirectory: vi.fn(),
    SaveAppVideoPath: vi.fn(),
    SetServerPort: vi.fn(),
    SetLanguage: vi.fn(),
    ToggleFullscreen: vi.fn(),
    UpdateVideoOrientation: vi.fn(),
    UpdateVideoQuality: vi.fn(),
    GetVideoPreviews: vi.fn(async (id) => ({ id, state: 'failed', sheet_url: '', index_url: '' })),
    RateVideos: vi.fn(),
    RestoreVideoRatings: vi.fn(),
    MoveVideosToTrash: vi.fn(),
    onBackendEvent: vi.fn(),
    CheckResumeClips: vi.fn(async () => 'longer_than_a_minute'),
    GetPlayMemory: vi.fn(async () => null),
    GetSavedViews: vi.fn(async () => []),
    SaveView: vi.fn(),
    DeleteView: vi.fn(async () => null),
    ReorderViews: vi.fn(async () => null),
}));

vi.mock('./api/desktopHooks.js', () => ({
    ReportPlayback: vi.fn(async () => null),
    onMediaControl: vi.fn(() => () => {}),
    onFolderDropped: vi.fn(() => () => {}),
}));

// The player stands in for xgplayer: it reports whether it plays and
// records what the root view asks of it.
const fakePlayer = { playing: false, portrait: false, calls: [] };
vi.mock('./components/Player.vue', () => ({
    default: defineComponent({
        name: 'Player',
        props: {
            video: { type: Object, default: null },
            emptyState: { type: String, default: 'pick' },
            clipFolder: { type: String, default: '' },
        },
        emits: ['ended', 'fullscreen-change'],
        setup(_props, { expose }) {
            expose({
                isPlaying: () => fakePlayer.playing,
                toggleFullscreen: () => fakePlayer.calls.push('fullscreen'),
                pausePlayback: () => fakePlayer.calls.push('pause'),
                resumePlayback: () => fakePlayer.calls.push('resume'),
                toggleOrientation: () => {
                    fakePlayer.calls.push('orientation');
                    fakePlayer.portrait = !fakePlayer.portrait;
                    return fakePlayer.portrait;
                },
                stepVolume: (direction) => fakePlayer.calls.push(`volume ${direction}`),
                toggleMute: () => fakePlayer.calls.push('mute'),
                seekBy: (seconds) => fakePlayer.calls.push(`seek ${seconds}`),
                stepFrame: (direction) => fakePlayer.calls.push(`frame ${direction}`),
                slower: () => fakePlayer.calls.push('slower'),
                faster: () => fakePlayer.calls.push('faster'),
                normalSpeed: () => fakePlayer.calls.push('normal speed'),
                toggleRepeat: () => fakePlayer.calls.push('repeat'),
                pressLoopPoint: () => fakePlayer.calls.push('loop point'),
            });
            return () => h('div', { class: 'player-container' });
        },
    }),
}));

// The side panels stand in as shells that the tests make emit.
const panelStub = vi.hoisted(() => async (name, props, exposed = {}) => {
    const { defineComponent: define, h: render } = await import('vue');
    return {
        default: define({
            name,
            props,
            setup: (_props, { expose }) => {
                expose(exposed);
                return () => render('div', { class: `${name}-stub` });
            },
        }),
    };
});
const chosenViews = vi.hoisted(() => []);
vi.mock('./components/Playlist.vue', () =>
    panelStub('Playlist', ['videos', 'currentVideo', 'playMode', 'selectedIds', 'focusList'], {
        chooseView: (view) => chosenViews.push(view.name),
        refreshList: () => {},
    }),
);
vi.mock('./components/CategoryManage.vue', () => panelStub('CategoryManage', ['currentVideo']));

import * as service from './api/appService.js';
import { applyLanguage, currentLanguage } from './i18n/index.js';
import App from './App.vue';
import { resetPlaylistSort } from './stores/playlistSort.js';
import { deleteView, loadSavedViews, moveViewUp, resetSavedViews, saveView } from './stores/savedViews.js';
import ControlPanel from './components/ControlPanel.vue';
import SettingsDialog from './components/SettingsDialog.vue';

const clip = (id) => ({ id, title: `clip ${id}`, quality_score: 0, vertical_screen: 0, url: `http://x/${id}` });

let wrapper;
let emitEvent;
let unsubscribe;
let windowFullscreen;

const answer = (value) => async () => {
    if (value instanceof Error) throw value;
    return value;
};

async function start({ language = 'zh-CN', folder = '/clips', list = [] } = {}) {
    vi.mocked(service.CheckLanguage).mockImplementation(answer(language));
    vi.mocked(service.CheckVideoPath).mockImplementation(answer(folder));
    vi.mocked(service.GetVideoList).mockImplementation(answer(list));
    unsubscribe = vi.fn();
    vi.mocked(service.onBackendEvent).mockImplementation((name, callback) => {
        emitEvent = (eventName) => eventName === name && callback({ name: eventName, data: 8080 });
        return unsubscribe;
    });
    windowFullscreen = false;
    vi.mocked(service.ToggleFullscreen).mockImplementation(async () => {
        windowFullscreen = !windowFullscreen;
        return windowFullscreen;
    });
    Object.assign(fakePlayer, { playing: false, portrait: false, calls: [] });
    vi.stubGlobal(
        'fetch',
        vi.fn(async () => new Response('[]')),
    );
    wrapper = mount(App, { global: { plugins: [ElementPlus] }, attachTo: document.body });
    await flushPromises();
}

// The root view's own settings dialog, beside the control bar's.
// It comes after the control bar's in the view.
const rootSettings = () => wrapper.findAllComponents(SettingsDialog).at(-1);
const settingsOpen = () => rootSettings().props('modelValue');
const bar = () => wrapper.findComponent(ControlPanel);
const barShown = () => bar().element.style.display !== 'none';
const bossShown = () => document.querySelector('.boss-mask') !== null;
const player = () => wrapper.findComponent({ name: 'Player' });
const playlist = () => wrapper.findComponent({ name: 'Playlist' });
const categories = () => wrapper.findComponent({ name: 'CategoryManage' });
const shownIds = () =>
    bar()
        .props('videoList')
        .map((video) => video.id);
const currentId = () => player().props('video')?.id ?? null;

// Opens the playlist panel (which reloads the list) and picks the clip at `index`.
async function pickFromPlaylist(index) {
    if (!playlist().exists()) {
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
    }
    playlist().vm.$emit('play-video', playlist().props('videos')[index]);
    await flushPromises();
}

function keyDown(target, init) {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event;
}

async function escape(target = document.body) {
    const event = keyDown(target, { key: 'Escape' });
    await flushPromises();
    return event;
}

async function enterFullscreen() {
    // The player's own toggle has already changed the window; it reports the result.
    windowFullscreen = true;
    player().vm.$emit('fullscreen-change', true);
    await flushPromises();
}

afterEach(() => {
    wrapper?.unmount();
    document.body.innerHTML = '';
    vi.unstubAllGlobals();
    vi.useRealTimers();
    vi.clearAllMocks();
    applyLanguage('zh-CN');
    resetPlaylistSort();
});

describe('start', () => {
    const cases = [
        ['no folder stored', { language: 'zh-CN', folder: '' }, { language: 'zh-CN', settings: true }],
        ['a folder and English stored', { language: 'en', folder: '/clips' }, { language: 'en', settings: false }],
        ['an unknown language stored', { language: 'fr', folder: '/clips' }, { language: 'zh-CN', settings: false }],
        [
            'both reads failing',
            { language: new Error('x'), folder: new Error('y') },
            { language: 'zh-CN', settings: false },
        ],
    ];
    it.each(cases)('%s', async (_name, stored, expected) => {
        await start(stored);
        expect(currentLanguage.value).toBe(expected.language);
        expect(settingsOpen()).toBe(expected.settings);
        expect(service.GetVideoList).toHaveBeenCalledTimes(1);
    });

    it('loads the list without making a clip current', async () => {
        await start({ list: [clip(1), clip(2)] });
        expect(
            bar()
                .props('videoList')
                .map((video) => video.id),
        ).toEqual([1, 2]);
        expect(bar().props('currentVideo')).toBeNull();
        expect(player().props('video')).toBeNull();
    });

    it.each([
        ['an error', new Error('bridge down'), 1],
        ['null', null, 0],
    ])('a first list load answering %s leaves the list empty', async (_name, result, logged) => {
        const log = vi.spyOn(console, 'error').mockImplementation(() => {});
        await start({ list: result });
        expect(bar().props('videoList')).toEqual([]);
        expect(log.mock.calls.filter(([text]) => text === 'Failed to load video list:')).toHaveLength(logged);
        log.mockRestore();
    });

    it('opens the settings when the back end reports a port conflict', async () => {
        await start();
        expect(service.onBackendEvent).toHaveBeenCalledWith('server-port-conflict', expect.any(Function));
        emitEvent('server-port-conflict');
        await flushPromises();
        expect(settingsOpen()).toBe(true);
    });

    it('subscribes, installs the key handler and starts the clock before the first call returns', async () => {
        vi.mocked(service.CheckLanguage).mockImplementation(() => new Promise(() => {}));
        vi.mocked(service.onBackendEvent).mockImplementation(() => vi.fn());
        vi.stubGlobal(
            'fetch',
            vi.fn(async () => new Response('[]')),
        );
        wrapper = mount(App, { global: { plugins: [ElementPlus] }, attachTo: document.body });
        await flushPromises();
        expect(service.onBackendEvent).toHaveBeenCalled();
        expect(service.CheckVideoPath).not.toHaveBeenCalled();
        await escape();
        expect(bossShown()).toBe(true);
    });
});

describe('key handler', () => {
    const targets = {
        body: () => document.body,
        input: () => document.body.appendChild(document.createElement('input')),
        textarea: () => document.body.appendChild(document.createElement('textarea')),
        editable: () => {
            const element = document.body.appendChild(document.createElement('div'));
            element.contentEditable = 'true';
            return element;
        },
        button: () => document.body.appendChild(document.createElement('button')),
    };
    const cases = [
        // name, target, key event, boss shown afterwards
        ['Escape on the page', 'body', { key: 'Escape' }, true],
        ['key code 27', 'body', { key: 'Esc', keyCode: 27 }, true],
        ['Escape on a button', 'button', { key: 'Escape' }, true],
        ['Escape in a text field', 'input', { key: 'Escape' }, false],
        ['Escape in a text area', 'textarea', { key: 'Escape' }, false],
        ['Escape in editable content', 'editable', { key: 'Escape' }, false],
        ['another key', 'body', { key: 'Enter' }, false],
    ];
    it.each(cases)('%s', async (_name, targetName, init, taken) => {
        await start();
        const target = targets[targetName]();
        const seenBelow = vi.fn();
        target.addEventListener('keydown', seenBelow);
        const event = keyDown(target, init);
        await flushPromises();
        expect(bossShown()).toBe(taken);
        expect(event.defaultPrevented).toBe(taken);
        expect(seenBelow).toHaveBeenCalledTimes(taken ? 0 : 1);
    });

    it('counts every auto-repeated key-down as a press', async () => {
        await start();
        // Held down: the presses come without waiting for anything in between.
        let total = 0;
        for (const presses of [3, 2, 1]) {
            for (let press = 0; press < presses; press++) {
                keyDown(document.body, { key: 'Escape', repeat: press > 0 });
            }
            total += presses;
            await flushPromises();
            expect(bossShown()).toBe(total % 2 === 1);
        }
    });

    it('drops Escape while the window has not answered a fullscreen change', async () => {
        await start();
        await enterFullscreen();
        let answerWindow;
        vi.mocked(service.ToggleFullscreen).mockImplementation(
            () => new Promise((resolve) => (answerWindow = resolve)),
        );
        await escape();
        await escape(); // the window is still leaving fullscreen
        expect(service.ToggleFullscreen).toHaveBeenCalledTimes(1);
        answerWindow(false);
        await flushPromises();
        expect(bossShown()).toBe(true);
        expect(barShown()).toBe(true);
    });

    it('is removed with the view, as are the clock and the subscription', async () => {
        vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
        await start();
        expect(vi.getTimerCount()).toBeGreaterThan(0);
        wrapper.unmount();
        wrapper = null;
        expect(vi.getTimerCount()).toBe(0);
        expect(unsubscribe).toHaveBeenCalledTimes(1);
        const event = keyDown(document.body, { key: 'Escape' });
        expect(event.defaultPrevented).toBe(false);
    });
});

describe('boss screen', () => {
    const cases = [
        // playing, fullscreen
        [false, false],
        [true, false],
        [false, true],
        [true, true],
    ];
    it.each(cases)('playing %s, fullscreen %s: hides all and brings it back', async (playing, fullscreen) => {
        await start();
        fakePlayer.playing = playing;
        if (fullscreen) await enterFullscreen();
        expect(barShown()).toBe(!fullscreen);

        await escape();
        expect(bossShown()).toBe(true);
        expect(document.querySelector('.boss-clock').textContent).toMatch(/^\d\d:\d\d:\d\d$/);
        expect(document.querySelector('.boss-hint').textContent).toBe('系统待机中');
        expect(fakePlayer.calls).toEqual(playing ? ['pause'] : []);
        expect(windowFullscreen).toBe(false);
        expect(barShown()).toBe(true);

        await escape();
        expect(bossShown()).toBe(false);
        expect(fakePlayer.calls).toEqual(playing ? ['pause', 'resume'] : []);
        expect(windowFullscreen).toBe(fullscreen);
        expect(barShown()).toBe(!fullscreen);
        expect(service.ToggleFullscreen).toHaveBeenCalledTimes(fullscreen ? 2 : 0);

        // A second round starts from a clean slate: paused now, no resume follows.
        fakePlayer.playing = false;
        fakePlayer.calls = [];
        await escape();
        await escape();
        expect(fakePlayer.calls).toEqual([]);
    });

    it('ticks the clock every second while it shows', async () => {
        vi.useFakeTimers({ toFake: ['setInterval', 'Date'] });
        vi.setSystemTime(new Date(2024, 5, 1, 9, 5, 7));
        await start();
        await escape();
        expect(document.querySelector('.boss-clock').textContent).toBe('09:05:07');
        vi.advanceTimersByTime(2000);
        await flushPromises();
        expect(document.querySelector('.boss-clock').textContent).toBe('09:05:09');
    });

    it('leaves a port conflict to open the settings behind it', async () => {
        await start();
        await escape();
        emitEvent('server-port-conflict');
        await flushPromises();
        expect(settingsOpen()).toBe(true);
        expect(bossShown()).toBe(true);
    });
});

describe('fullscreen report', () => {
    it.each([
        [true, false],
        [false, true],
    ])('fullscreen %s shows the bar: %s', async (fullscreen, shown) => {
        await start();
        player().vm.$emit('fullscreen-change', true);
        player().vm.$emit('fullscreen-change', fullscreen);
        await flushPromises();
        expect(barShown()).toBe(shown);
    });
});

describe('list loads', () => {
    function deferredLists() {
        const pending = [];
        vi.mocked(service.GetVideoList).mockImplementation(
            () => new Promise((resolve, reject) => pending.push({ resolve, reject })),
        );
        return pending;
    }

    it('a saved setting in either dialog reloads the list', async () => {
        await start({ list: [clip(1)] });
        vi.mocked(service.GetVideoList).mockImplementation(answer([clip(1), clip(2)]));
        bar().vm.$emit('settings-saved');
        await flushPromises();
        expect(bar().props('videoList')).toHaveLength(2);
        vi.mocked(service.GetVideoList).mockImplementation(answer([clip(3)]));
        rootSettings().vm.$emit('saved');
        await flushPromises();
        expect(
            bar()
                .props('videoList')
                .map((video) => video.id),
        ).toEqual([3]);
    });

    it('the answer to the latest request stands', async () => {
        await start({ list: [clip(1)] });
        const pending = deferredLists();
        bar().vm.$emit('settings-saved');
        bar().vm.$emit('toggle-playlist');
        pending[1].resolve([clip(2)]);
        await flushPromises();
        pending[0].resolve([clip(3)]);
        await flushPromises();
        expect(
            bar()
                .props('videoList')
                .map((video) => video.id),
        ).toEqual([2]);
    });

    it('a failed reload keeps the list', async () => {
        await start({ list: [clip(1)] });
        const log = vi.spyOn(console, 'error').mockImplementation(() => {});
        const pending = deferredLists();
        bar().vm.$emit('settings-saved');
        pending[0].reject(new Error('gone'));
        await flushPromises();
        expect(
            bar()
                .props('videoList')
                .map((video) => video.id),
        ).toEqual([1]);
        log.mockRestore();
    });

    it('closing the playlist does not reload', async () => {
        await start();
        bar().vm.$emit('toggle-playlist');
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
        expect(service.GetVideoList).toHaveBeenCalledTimes(2);
    });
});

describe('without a current clip', () => {
    it('a rating is not stored', async () => {
        await start({ list: [clip(1)] });
        bar().vm.$emit('rate-video', 4);
        await flushPromises();
        expect(service.UpdateVideoQuality).not.toHaveBeenCalled();
    });

    it('the picture turns and nothing is stored', async () => {
        await start({ list: [clip(1)] });
        bar().vm.$emit('toggle-orientation');
        await flushPromises();
        expect(fakePlayer.calls).toEqual(['orientation']);
        expect(service.UpdateVideoOrientation).not.toHaveBeenCalled();
    });

    it.each(['play-next', 'play-prev'])('%s changes nothing', async (step) => {
        await start({ list: [clip(1), clip(2)] });
        bar().vm.$emit(step);
        player().vm.$emit('ended');
        await flushPromises();
        expect(player().props('video')).toBeNull();
    });
});

describe('play order', () => {
    const ids = (...list) => list.map(clip);
    const cases = [
        // name, list, play mode, index picked, events in turn, current id after each
        ['next in sequence', ids(1, 2, 3), 'sequential', 0, ['next', 'next', 'next'], [2, 3, 3]],
        [
            'the end of each clip leads on and stops after the last',
            ids(1, 2, 3),
            'sequential',
            1,
            ['ended', 'ended'],
            [3, 3],
        ],
        ['previous to the first and no further', ids(1, 2, 3), 'sequential', 2, ['prev', 'prev', 'prev'], [2, 1, 1]],
        ['random with two clips alternates', ids(1, 2), 'random', 0, ['next', 'ended', 'next'], [2, 1, 2]],
        ['random with one clip that is current stays', ids(1), 'random', 0, ['next', 'ended'], [1, 1]],
        ['previous in random order is the list neighbour', ids(1, 2, 3), 'random', 2, ['prev'], [2]],
    ];
    it.each(cases)('%s', async (_name, list, mode, index, events, expected) => {
        await start({ list });
        await pickFromPlaylist(index);
        playlist().vm.$emit('play-mode-change', mode);
        await flushPromises();
        const seen = [];
        for (const event of events) {
            if (event === 'ended') player().vm.$emit('ended');
            else bar().vm.$emit(event === 'next' ? 'play-next' : 'play-prev');
            await flushPromises();
            seen.push(currentId());
        }
        expect(seen).toEqual(expected);
        expect(playlist().props('playMode')).toBe(mode);
    });

    it('follows the stored sort: the library comes sorted and next and previous go by it', async () => {
        vi.mocked(service.GetPlaylistSort).mockResolvedValueOnce({ key: 'title', descending: true, seed: 0 });
        await start({ list: ids(1, 10, 2) });
        expect(shownIds()).toEqual([10, 2, 1]);
        await pickFromPlaylist(0);
        const seen = [];
        for (const event of ['play-next', 'play-next', 'play-prev']) {
            bar().vm.$emit(event);
            await flushPromises();
            seen.push(currentId());
        }
        expect(seen).toEqual([2, 1, 2]);
    });

    it('the current clip is the very record of the list, also in the bar', async () => {
        await start({ list: [clip(1), clip(2)] });
        await pickFromPlaylist(1);
        expect(player().props('video')).toBe(bar().props('videoList')[1]);
        expect(bar().props('currentVideo')).toBe(player().props('video'));
    });

    it.each([
        ['sequential', null],
        ['random', 3],
    ])('after a filter leaves the current clip out, %s next goes to %s', async (mode, expected) => {
        await start({ list: [clip(1), clip(2), clip(3)] });
        await pickFromPlaylist(1);
        playlist().vm.$emit('play-mode-change', mode);
        playlist().vm.$emit('filtered', [clip(3)]);
        await flushPromises();
        bar().vm.$emit('play-prev');
        await flushPromises();
        expect(currentId()).toBe(2);
        bar().vm.$emit('play-next');
        await flushPromises();
        expect(currentId()).toBe(expected ?? 2);
    });
});

describe('side panels', () => {
    it('opening the playlist brings the whole library back; closing keeps the filtered list', async () => {
        await start({ list: [clip(1), clip(2)] });
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
        playlist().vm.$emit('filtered', [clip(2)]);
        playlist().vm.$emit('close');
        await flushPromises();
        expect([playlist().exists(), shownIds()]).toEqual([false, [2]]);
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
        expect([playlist().exists(), shownIds()]).toEqual([true, [1, 2]]);
        playlist().vm.$emit('filtered', null);
        await flushPromises();
        expect(shownIds()).toEqual([]);
    });

    it('a filter answer outranks a list load still under way', async () => {
        await start({ list: [clip(1)] });
        let answerLoad;
        vi.mocked(service.GetVideoList).mockImplementation(() => new Promise((resolve) => (answerLoad = resolve)));
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
        playlist().vm.$emit('filtered', [clip(7)]);
        answerLoad([clip(1), clip(2)]);
        await flushPromises();
        expect(shownIds()).toEqual([7]);
    });

    it('close-panels closes both, the category button toggles its own', async () => {
        await start();
        bar().vm.$emit('toggle-category');
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
        expect([playlist().exists(), categories().exists()]).toEqual([true, true]);
        bar().vm.$emit('close-panels');
        await flushPromises();
        expect([playlist().exists(), categories().exists()]).toEqual([false, false]);
        bar().vm.$emit('toggle-category');
        await flushPromises();
        categories().vm.$emit('close');
        await flushPromises();
        expect(categories().exists()).toBe(false);
    });
});

describe('rating save', () => {
    const cases = [
        ['stored', answer(undefined), { toast: '评分已更新', listEntry: 4 }],
        ['refused', answer(new Error('disk full')), { toast: '更新评分失败', listEntry: 0 }],
    ];
    it.each(cases)('%s', async (_name, outcome, expected) => {
        await start({ list: [clip(1), clip(2)] });
        await pickFromPlaylist(1);
        const log = vi.spyOn(console, 'error').mockImplementation(() => {});
        vi.mocked(service.UpdateVideoQuality).mockImplementation(outcome);
        // The list is reloaded meanwhile: the current record is no longer its entry.
        vi.mocked(service.GetVideoList).mockImplementation(answer([clip(1), clip(2)]));
        bar().vm.$emit('settings-saved');
        await flushPromises();
        bar().vm.$emit('rate-video', 4);
        await flushPromises();
        expect(service.UpdateVideoQuality).toHaveBeenCalledWith(2, 4);
        expect(player().props('video').quality_score).toBe(4);
        expect(bar().props('videoList')[1].quality_score).toBe(expected.listEntry);
        expect(document.querySelector('.el-message').textContent.trim()).toBe(expected.toast);
        expect(log.mock.calls.some(([text]) => text === 'Failed to update video quality')).toBe(
            expected.listEntry === 0,
        );
        log.mockRestore();
    });
});

describe('orientation toggle', () => {
    it.each([
        ['stored', answer(undefined), false],
        ['refused', answer(new Error('locked')), true],
    ])('%s', async (_name, outcome, logged) => {
        await start({ list: [clip(1)] });
        await pickFromPlaylist(0);
        const log = vi.spyOn(console, 'error').mockImplementation(() => {});
        vi.mocked(service.UpdateVideoOrientation).mockImplementation(outcome);
        const marks = [];
        for (let i = 0; i < 2; i++) {
            bar().vm.$emit('toggle-orientation');
            await flushPromises();
            marks.push(player().props('video').vertical_screen);
        }
        expect(marks).toEqual([1, 0]);
        expect(vi.mocked(service.UpdateVideoOrientation).mock.calls).toEqual([
            [1, 1],
            [1, 0],
        ]);
        expect(log.mock.calls.filter(([text]) => text === 'Failed to update video orientation')).toHaveLength(
            logged ? 2 : 0,
        );
        expect(document.querySelector('.el-message')).toBeNull();
        log.mockRestore();
    });
});

describe('shortcut keys', () => {
    const sheetShown = () => document.querySelector('.key-sheet') !== null;
    const ratingsStored = () => vi.mocked(service.UpdateVideoQuality).mock.calls;
    // What a key may change, seen from outside.
    const snapshot = () => ({
        current: currentId(),
        ratings: ratingsStored().map((call) => [...call]),
        player: [...fakePlayer.calls],
        playlist: playlist().exists(),
        category: categories().exists(),
        sheet: sheetShown(),
        boss: bossShown(),
    });

    // Clip 2 of 1..3 is current; the playlist panel that picked it is closed again.
    async function startWithCurrent({ list = [clip(1), clip(2), clip(3)], index = 1, mode = 'sequential' } = {}) {
        vi.mocked(service.UpdateVideoQuality).mockResolvedValue(undefined);
        await start({ list });
        await pickFromPlaylist(index);
        playlist().vm.$emit('play-mode-change', mode);
        playlist().vm.$emit('close');
        await flushPromises();
    }

    async function press(init, target = document.body) {
        const event = keyDown(target, init);
        await flushPromises();
        return event;
    }

    const cases = [
        // name, key event, what changes (merged over the state before)
        ['N', { key: 'n', code: 'KeyN' }, { current: 3 }],
        ['Shift+N', { key: 'N', code: 'KeyN', shiftKey: true }, { current: 3 }],
        ['Page Down', { key: 'PageDown', code: 'PageDown' }, { current: 3 }],
        ['N on another keyboard layout', { key: 'т', code: 'KeyN' }, { current: 3 }],
        ['P', { key: 'p', code: 'KeyP' }, { current: 1 }],
        ['Page Up', { key: 'PageUp', code: 'PageUp' }, { current: 1 }],
        ['3', { key: '3', code: 'Digit3' }, { ratings: [[2, 3]] }],
        ['5 on the keypad', { key: '5', code: 'Numpad5' }, { ratings: [[2, 5]] }],
        ['V', { key: 'v', code: 'KeyV' }, { player: ['orientation'] }],
        ['L', { key: 'l', code: 'KeyL' }, { playlist: true }],
        ['C', { key: 'c', code: 'KeyC' }, { category: true }],
        ['F', { key: 'f', code: 'KeyF' }, { player: ['fullscreen'] }],
        ['?', { key: '?', code: 'Slash', shiftKey: true }, { sheet: true }],
        ['F1', { key: 'F1', code: 'F1' }, { sheet: true }],
        ['Ctrl+C belongs to the system', { key: 'c', code: 'KeyC', ctrlKey: true }, {}],
        ['Alt+N belongs to the system', { key: 'n', code: 'KeyN', altKey: true }, {}],
        ['6 is no rating', { key: '6', code: 'Digit6' }, {}],
        ['Up', { key: 'ArrowUp', code: 'ArrowUp' }, { player: ['volume 1'] }],
        ['Down', { key: 'ArrowDown', code: 'ArrowDown' }, { player: ['volume -1'] }],
        ['M', { key: 'm', code: 'KeyM' }, { player: ['mute'] }],
        ['M on another keyboard layout', { key: 'ь', code: 'KeyM' }, { player: ['mute'] }],
        ['Shift+Left', { key: 'ArrowLeft', code: 'ArrowLeft', shiftKey: true }, { player: ['seek -60'] }],
        ['Shift+Right', { key: 'ArrowRight', code: 'ArrowRight', shiftKey: true }, { player: ['seek 60'] }],
        ['comma', { key: ',', code: 'Comma' }, { player: ['frame -1'] }],
        ['period', { key: '.', code: 'Period' }, { player: ['frame 1'] }],
        ['Ctrl+Q belongs to the window', { key: 'q', code: 'KeyQ', ctrlKey: true }, {}],
        ['[', { key: '[', code: 'BracketLeft' }, { player: ['slower'] }],
        [']', { key: ']', code: 'BracketRight' }, { player: ['faster'] }],
        ['Backspace', { key: 'Backspace', code: 'Backspace' }, { player: ['normal speed'] }],
        ['backslash', { key: '\\', code: 'Backslash' }, { player: ['normal speed'] }],
        ['R', { key: 'r', code: 'KeyR' }, { player: ['repeat'] }],
        ['B', { key: 'b', code: 'KeyB' }, { player: ['loop point'] }],
        ['B on another keyboard layout', { key: 'и', code: 'KeyB' }, { player: ['loop point'] }],
        ['Ctrl+R belongs to the web view', { key: 'r', code: 'KeyR', ctrlKey: true }, {}],
    ];

    it.each(cases)('%s outside text fields', async (_name, init, changes) => {
        await startWithCurrent();
        const before = snapshot();
        const event = await press(init);
        expect(snapshot()).toEqual({ ...before, ...changes });
        expect(event.defaultPrevented).toBe(Object.keys(changes).length > 0);
    });

    it.each(cases.filter(([, , changes]) => Object.keys(changes).length > 0))(
        '%s in a text field or under the boss screen does nothing',
        async (_name, init) => {
            await startWithCurrent();
            const before = snapshot();
            const field = document.body.appendChild(document.createElement('input'));
            const seenByField = vi.fn();
            field.addEventListener('keydown', seenByField);
            const typed = await press(init, field);
            expect(typed.defaultPrevented).toBe(false);
            expect(seenByField).toHaveBeenCalledTimes(1);
            expect(snapshot()).toEqual(before);

            await escape();
            const hidden = await press(init);
            expect(hidden.defaultPrevented).toBe(false);
            expect(snapshot()).toEqual({ ...before, boss: true });
        },
    );

    it.each([
        ['space', { key: ' ', code: 'Space' }],
        ['an arrow', { key: 'ArrowRight', code: 'ArrowRight' }],
        ['the left arrow', { key: 'ArrowLeft', code: 'ArrowLeft' }],
    ])("the player's own key %s passes untouched", async (_name, init) => {
        await startWithCurrent();
        const seenBelow = vi.fn();
        document.body.addEventListener('keydown', seenBelow);
        const event = await press(init);
        expect(event.defaultPrevented).toBe(false);
        expect(seenBelow).toHaveBeenCalledTimes(1);
        document.body.removeEventListener('keydown', seenBelow);
    });

    it('held keys act once', async () => {
        await startWithCurrent({ list: [1, 2, 3, 4, 5].map(clip), index: 0 });
        for (const init of [{ key: 'n' }, { key: 'l' }, { key: '?' }]) {
            await press(init);
            for (let repeat = 0; repeat < 4; repeat++) await press({ ...init, repeat: true });
        }
        expect(currentId()).toBe(2);
        expect(playlist().exists()).toBe(true);
        expect(sheetShown()).toBe(true);
    });

    it.each([
        ['the last clip in sequence', 2, 'sequential', 'n', 3],
        ['the last clip in random order, as the button', 2, 'random', 'n', 3],
        ['the first clip', 0, 'sequential', 'p', 1],
    ])('next and previous are off where the buttons are: %s', async (_name, index, mode, key, expected) => {
        await startWithCurrent({ index, mode });
        await press({ key });
        expect(currentId()).toBe(expected);
    });

    it('without a current clip, previous and ratings change nothing', async () => {
        await start({ list: [clip(1), clip(2)] });
        for (const key of ['p', 'PageUp', '4']) await press({ key });
        expect(currentId()).toBeNull();
        expect(ratingsStored()).toEqual([]);
    });

    it.each([
        ['Space', { key: ' ', code: 'Space' }],
        ['N', { key: 'n', code: 'KeyN' }],
        ['Page Down', { key: 'PageDown' }],
    ])('without a current clip, %s starts the first clip of the play list', async (_name, key) => {
        await start({ list: [clip(3), clip(1), clip(2)] });
        await press(key);
        expect(currentId()).toBe(3);
    });

    it("L opens the playlist to have its list focused; the bar's button does not", async () => {
        await startWithCurrent();
        await press({ key: 'l', code: 'KeyL' });
        expect(playlist().props('focusList')).toBe(true);
        playlist().vm.$emit('close');
        await flushPromises();
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
        expect(playlist().props('focusList')).toBe(false);
    });

    it("the keys the focused list uses are not the page's", async () => {
        await startWithCurrent();
        await press({ key: 'l', code: 'KeyL' });
        const list = document.createElement('div');
        list.className = 'playlist-items';
        list.tabIndex = 0;
        list.toggleAttribute('data-keys', true);
        document.body.append(list);
        for (const key of ['ArrowDown', 'PageDown', 'n', '4']) await press({ key }, list);
        expect(currentId()).toBe(2);
        expect(ratingsStored()).toEqual([]);
        expect(fakePlayer.calls).not.toContain('volume -1');
        // L, the panel's own key, still closes it.
        await press({ key: 'l', code: 'KeyL' }, list);
        expect(playlist().exists()).toBe(false);
    });

    it('with a clip playing, Space is left to the player', async () => {
        await startWithCurrent();
        const before = currentId();
        const event = await press({ key: ' ', code: 'Space' });
        expect(event.defaultPrevented).toBe(false);
        expect(currentId()).toBe(before);
    });

    it('a rating key is a click on that star: the stars follow, the same star again does nothing, a toast shows', async () => {
        await startWithCurrent();
        await press({ key: '4' });
        await press({ key: '4' });
        expect(ratingsStored()).toEqual([[2, 4]]);
        expect(bar().find('.el-rate').attributes('aria-valuenow')).toBe('4');
        expect(document.querySelector('.el-message')?.textContent).toContain('评分已更新');
    });

    it('0 clears the rating as a click on the shown star does; on no rating it stores nothing', async () => {
        await startWithCurrent();
        await press({ key: '0', code: 'Digit0' });
        expect(ratingsStored()).toEqual([]);
        await press({ key: '4' });
        const cleared = await press({ key: '0', code: 'Digit0' });
        expect(cleared.defaultPrevented).toBe(true);
        expect(ratingsStored()).toEqual([
            [2, 4],
            [2, 0],
        ]);
        expect(bar().find('.el-rate').attributes('aria-valuenow')).toBe('0');
    });

    it('held, the volume, seek and frame keys act on every repeat', async () => {
        await startWithCurrent();
        for (const init of [{ key: 'ArrowUp' }, { key: 'ArrowRight', shiftKey: true }, { key: '.' }, { key: 'm' }]) {
            await press(init);
            for (let repeat = 0; repeat < 2; repeat++) await press({ ...init, repeat: true });
        }
        expect(fakePlayer.calls).toEqual([
            ...Array(3).fill('volume 1'),
            ...Array(3).fill('seek 60'),
            ...Array(3).fill('frame 1'),
            'mute',
        ]);
    });

    it('the stars with the focus keep their arrow keys', async () => {
        await startWithCurrent();
        const stars = bar().find('.el-rate').element;
        const event = await press({ key: 'ArrowUp', code: 'ArrowUp' }, stars);
        expect(fakePlayer.calls).toEqual([]);
        expect(ratingsStored()).toEqual([[2, 1]]);
        expect(event.defaultPrevented).toBe(true); // by the stars themselves
    });

    it('a dialog that is open keeps the keys', async () => {
        await startWithCurrent();
        rootSettings().vm.$emit('update:modelValue', true);
        await flushPromises();
        const inDialog = document.querySelector('.el-overlay .el-button') ?? document.body;
        await press({ key: 'n' }, inDialog);
        await press({ key: 'n' });
        expect(currentId()).toBe(2);
    });

    it('play order stays inside a searched list', async () => {
        await startWithCurrent({ list: [1, 2, 3, 4].map(clip), index: 0 });
        // The panel reports the narrowed list as it reports a filtered one.
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
        const all = playlist().props('videos');
        playlist().vm.$emit('filtered', [all[0], all[2]]);
        await flushPromises();
        const seen = [];
        for (const key of ['n', 'n', 'p', 'p']) {
            await press({ key });
            seen.push(currentId());
        }
        expect(seen).toEqual([3, 3, 1, 1]);
    });

    describe('key sheet', () => {
        it.each([
            ['en', 'Keyboard Shortcuts', 'Next clip', 'Boss screen: hide or bring back everything'],
            ['zh-CN', '快捷键', '下一视频', '老板键：隐藏/恢复画面'],
        ])('lists every key in the current language (%s)', async (language, title, first, boss) => {
            await start({ language });
            await press({ key: '?' });
            const sheet = document.querySelector('.key-sheet');
            expect(sheet.querySelector('.key-sheet-title').textContent).toBe(title);
            const rows = [...sheet.querySelectorAll('.key-sheet-row')].map((row) => [
                [...row.querySelectorAll('.key-cap')].map((cap) => cap.textContent),
                row.querySelector('.key-action').textContent,
            ]);
            expect(rows[0]).toEqual([['N', 'Page Down'], first]);
            expect(rows).toContainEqual([['Esc'], boss]);
            const caps = rows.flatMap(([keys]) => keys);
            const speedAndLoops = ['[', ']', 'Backspace', 'R', 'B'];
            for (const cap of ['P', 'Page Up', '1 – 5', 'V', 'L', 'C', 'F', 'Space', '?', 'F1', ...speedAndLoops])
                expect(caps).toContain(cap);
        });

        it.each([
            ['?', async () => press({ key: '?' })],
            ['F1', async () => press({ key: 'F1' })],
            [
                'a click',
                async () => {
                    document.querySelector('.key-sheet-title').click();
                    await flushPromises();
                },
            ],
        ])('closes on %s', async (_name, close) => {
            await start();
            await press({ key: '?' });
            await close();
            expect(sheetShown()).toBe(false);
            expect(bossShown()).toBe(false);
        });

        it('Escape closes it without the boss screen, also held down; the next Escape brings the boss screen', async () => {
            await start();
            await press({ key: '?' });
            await escape();
            for (let repeat = 0; repeat < 3; repeat++) await press({ key: 'Escape', repeat: true });
            expect([sheetShown(), bossShown()]).toEqual([false, false]);
            await escape();
            expect(bossShown()).toBe(true);
        });
    });
});

describe('saved view keys', () => {
    beforeEach(resetSavedViews);

    it.each([
        ['Alt+2 with the panel closed opens it without loading the library and chooses the second view', false, 'Digit2', ['Two']],
        ['Alt+1 with the panel open chooses the first view', true, 'Digit1', ['One']],
        ['Alt+3 with two views does nothing', false, 'Digit3', []],
    ])('%s', async (_name, panelOpen, code, chosen) => {
        vi.mocked(service.GetSavedViews).mockResolvedValue([
            { id: 4, name: 'One', filter_json: '{}', search: '', sort_json: '{}' },
            { id: 2, name: 'Two', filter_json: '{}', search: '', sort_json: '{}' },
        ]);
        chosenViews.length = 0;
        await start();
        if (panelOpen) {
            bar().vm.$emit('toggle-playlist');
            await flushPromises();
        }
        const loads = vi.mocked(service.GetVideoList).mock.calls.length;
        const event = keyDown(document.body, { key: code.slice(-1), code, altKey: true });
        await flushPromises();
        expect(chosenViews).toEqual(chosen);
        expect(playlist().exists()).toBe(panelOpen || chosen.length > 0);
        expect(vi.mocked(service.GetVideoList).mock.calls.length).toBe(loads);
        expect(event.defaultPrevented).toBe(true);
        // In a text field the key is the field's.
        const field = document.createElement('input');
        document.body.append(field);
        keyDown(field, { key: '1', code: 'Digit1', altKey: true });
        await flushPromises();
        expect(chosenViews).toEqual(chosen);
        field.remove();
    });

    // The list changed in this page after it was read: the keys follow it.
    it.each([
        ['a view saved since is chosen by its number', async () => saveView('New', { filterJson: '{}', search: '', sortJson: '{}' }), 'Digit3', ['New']],
        ['a view moved up takes the first number', async () => moveViewUp(2), 'Digit1', ['Two']],
        ['a view deleted leaves its number to the next', async () => deleteView(4), 'Digit1', ['Two']],
    ])('%s', async (_name, change, code, chosen) => {
        vi.mocked(service.GetSavedViews).mockResolvedValue([
            { id: 4, name: 'One', filter_json: '{}', search: '', sort_json: '{}' },
            { id: 2, name: 'Two', filter_json: '{}', search: '', sort_json: '{}' },
        ]);
        vi.mocked(service.SaveView).mockResolvedValue({ id: 9, name: 'New', filter_json: '{}', search: '', sort_json: '{}' });
        chosenViews.length = 0;
        await start();
        bar().vm.$emit('toggle-playlist');
        await loadSavedViews();
        await change();
        keyDown(document.body, { key: code.slice(-1), code, altKey: true });
        await flushPromises();
        expect(chosenViews).toEqual(chosen);
    });
});

describe('empty player', () => {
    it.each([
        ['no clip folder', { folder: '', list: [] }, 'no-folder', ''],
        ['a folder without playable clips', { folder: '/media/clips', list: [] }, 'no-clips', '/media/clips'],
        ['a folder with clips', { folder: '/media/clips', list: [clip(1)] }, 'pick', '/media/clips'],
        ['a folder that cannot be read', { folder: new Error('x'), list: [clip(1)] }, 'pick', ''],
    ])('%s', async (_name, stored, state, folder) => {
        await start(stored);
        expect(player().props('emptyState')).toBe(state);
        expect(player().props('clipFolder')).toBe(folder);
    });

    it('follows a saved folder and the library that a reload finds', async () => {
        await start({ folder: '', list: [] });
        vi.mocked(service.CheckVideoPath).mockImplementation(answer('/new'));
        rootSettings().vm.$emit('saved');
        await flushPromises();
        expect(player().props('emptyState')).toBe('no-clips');
        vi.mocked(service.GetVideoList).mockImplementation(answer([clip(1)]));
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
        expect(player().props('emptyState')).toBe('pick');
        // A filter that finds nothing is no empty library.
        playlist().vm.$emit('filtered', []);
        await flushPromises();
        expect(player().props('emptyState')).toBe('pick');
    });
});

describe('many clips at once', () => {
    const marks = () => [...playlist().props('selectedIds')].sort();
    const selectionBar = () => document.querySelector('.selection-bar');

    async function openWithFour() {
        await start({ language: 'en', list: [clip(1), clip(2), clip(3), clip(4)] });
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
    }

    async function select(id, kind) {
        playlist().vm.$emit('select', playlist().props('videos')[id - 1], kind);
        await flushPromises();
    }

    it('marks rows from Ctrl and Shift clicks, shows the bar, and keeps the marks through the boss screen', async () => {
        await openWithFour();
        await select(2, 'toggle');
        await select(4, 'range');
        expect(marks()).toEqual([2, 3, 4]);
        expect(selectionBar().querySelector('.selected-count').textContent).toBe('3 selected');
        expect(currentId()).toBeNull();

        await escape();
        expect(bossShown()).toBe(true);
        await escape();
        expect(bossShown()).toBe(false);
        expect(marks()).toEqual([2, 3, 4]);
    });

    it.each([
        ['Ctrl+A marks every row of the list', [{ key: 'a', code: 'KeyA', ctrlKey: true }], [1, 2, 3, 4]],
        [
            'Ctrl+Shift+A clears',
            [
                { key: 'a', code: 'KeyA', ctrlKey: true },
                { key: 'A', code: 'KeyA', ctrlKey: true, shiftKey: true },
            ],
            [],
        ],
    ])('%s', async (_name, keys, expected) => {
        await openWithFour();
        await select(1, 'toggle');
        for (const init of keys) expect(keyDown(document.body, init).defaultPrevented).toBe(true);
        await flushPromises();
        expect(marks()).toEqual(expected);
        expect(selectionBar() !== null).toBe(expected.length > 0);
    });

    it('leaves Ctrl+A to the page while the panel is closed, and forgets the marks with the panel', async () => {
        await openWithFour();
        await select(3, 'toggle');
        playlist().vm.$emit('close');
        await flushPromises();
        expect(keyDown(document.body, { key: 'a', code: 'KeyA', ctrlKey: true }).defaultPrevented).toBe(false);
        bar().vm.$emit('toggle-playlist');
        await flushPromises();
        expect(marks()).toEqual([]);
    });

    it('rates the marked clips from the bar, and Ctrl+Z puts the ratings back', async () => {
        vi.mocked(service.RateVideos).mockResolvedValue([
            { video_id: 1, value: 0 },
            { video_id: 2, value: 0 },
        ]);
        vi.mocked(service.RestoreVideoRatings).mockResolvedValue(undefined);
        await openWithFour();
        await select(1, 'toggle');
        await select(2, 'range');
        selectionBar().querySelector('.action-rate').click();
        await flushPromises();
        selectionBar().querySelector('.rate-4').click();
        await flushPromises();
        expect(vi.mocked(service.RateVideos).mock.calls).toEqual([[[1, 2], 4]]);
        expect(playlist().props('videos').map((video) => video.quality_score)).toEqual([4, 4, 0, 0]);

        expect(keyDown(document.body, { key: 'z', code: 'KeyZ', ctrlKey: true }).defaultPrevented).toBe(true);
        await flushPromises();
        expect(vi.mocked(service.RestoreVideoRatings).mock.calls).toEqual([[[1, 2], [0, 0]]]);
        expect(playlist().props('videos').map((video) => video.quality_score)).toEqual([0, 0, 0, 0]);
    });

    it('Delete asks before it moves the current clip to the Trash', async () => {
        vi.mocked(service.MoveVideosToTrash).mockResolvedValue([2]);
        await openWithFour();
        await pickFromPlaylist(1);
        expect(keyDown(document.body, { key: 'Delete', code: 'Delete' }).defaultPrevented).toBe(true);
        await flushPromises();
        expect(document.querySelector('.el-message-box__message')?.textContent).toBe('Move 1 clips to the Trash?');
        expect(service.MoveVideosToTrash).not.toHaveBeenCalled();
        document.querySelector('.el-message-box__btns .el-button--primary').click();
        await flushPromises();
        await new Promise((resolve) => setTimeout(resolve, 50));
        await flushPromises();
        expect(vi.mocked(service.MoveVideosToTrash).mock.calls).toEqual([[[2]]]);
        expect(playlist().props('videos').map((video) => video.id)).toEqual([1, 3, 4]);
    });
});
