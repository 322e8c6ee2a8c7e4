import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';

vi.mock('../api/appService.js', () => ({
    ToggleFullscreen: vi.fn(),
    GetPlayerVolume: vi.fn(async () => ({ volume: 60, muted: false })),
    SavePlayerVolume: vi.fn(async () => null),
    GetVideoPreviews: vi.fn(async (id) => ({ id, state: 'failed', sheet_url: '', index_url: '' })),
    onBackendEvent: vi.fn(() => () => {}),
    // Nothing was left part-way: every clip starts at its beginning.
    GetPlayPosition: vi.fn(async () => ({ position: 0, length: 0 })),
    SavePlayPosition: vi.fn(async () => null),
    CountPlay: vi.fn(async () => null),
}));

import * as service from '../api/appService.js';
import { applyLanguage } from '../i18n/index.js';
import Player from './Player.vue';

// The real xgplayer runs on the test page; only the window's fullscreen
// toggle is replaced.
let wrapper;
let loads;

const clip = (id, vertical_screen = 0, url = `http://127.0.0.1:19790/video/clip${id}.mp4`) => ({
    id,
    title: `clip ${id}`,
    vertical_screen,
    url,
});

async function mountPlayer() {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    wrapper = mount(Player, { props: { video: null }, attachTo: document.body });
    // The library's player is built a while after the first screen.
    await vi.waitFor(() => expect(library()).toBeTruthy(), { timeout: 10000 });
    loads = [];
    library().on('urlchange', (url) => loads.push(url));
}

const library = () => wrapper.vm.player;
// The library reports -1 for a picture it has never turned.
const picture = () => Math.max(0, library().videoRotateDeg);
const pluginTurn = () => library().getPlugin('rotate').rotateDeg;

async function show(video) {
    await wrapper.setProps({ video });
    await flushPromises();
}

// What the browser sends for one double-click.
function dblclick(element) {
    for (const type of ['click', 'click', 'dblclick']) {
        element.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true }));
    }
}

// The library's first load takes a few seconds on a busy machine.
beforeAll(() => Promise.all([import('xgplayer'), import('xgplayer/es/plugins/rotate')]), 30000);

afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    document.body.innerHTML = '';
    vi.restoreAllMocks();
    vi.clearAllMocks();
});

describe('change of clip', () => {
    const landscape = clip(1);
    const portrait = clip(2, 1);
    const cases = [
        // name, records shown in turn, urls loaded, picture rotation at the end
        ['a landscape clip plays unturned', [landscape], [landscape.url], 0],
        ['a portrait clip is turned by 270 degrees', [portrait], [portrait.url], 270],
        ['landscape after portrait turns back', [portrait, landscape], [portrait.url, landscape.url], 0],
        ['the record already shown changes nothing', [landscape, landscape], [landscape.url], 0],
        [
            'a copy from a reloaded list restarts the clip',
            [landscape, { ...landscape }],
            [landscape.url, landscape.url],
            0,
        ],
        ['a record without an address is ignored', [portrait, clip(3, 0, '')], [portrait.url], 270],
        ['no record is ignored', [portrait, null], [portrait.url], 270],
        [
            'vertical_screen other than 1 is landscape',
            [portrait, clip(4, 2), clip(5, '1')],
            [portrait.url, clip(4).url, clip(5).url],
            0,
        ],
    ];
    it.each(cases)('%s', async (_name, shown, expectedLoads, expectedDeg) => {
        await mountPlayer();
        for (const video of shown) await show(video);
        expect(loads).toEqual(expectedLoads);
        expect(library().media.src).toBe(expectedLoads.at(-1));
        expect(picture()).toBe(expectedDeg);
    });

    it('a field change of the shown record is no change of clip', async () => {
        await mountPlayer();
        const video = clip(1);
        await show(video);
        video.vertical_screen = 1;
        await show(video);
        expect(loads).toHaveLength(1);
        expect(picture()).toBe(0);
    });

    it("the plugin's own turn stays until a different rotation is applied", async () => {
        await mountPlayer();
        await show(clip(1, 1));
        library().getPlugin('rotate').rotate(false, true, 1); // the plugin's button
        expect(picture()).toBe(180);
        await show(clip(2, 1)); // portrait again: nothing applied
        expect(picture()).toBe(180);
        await show(clip(3, 0));
        expect([picture(), pluginTurn()]).toEqual([0, 0]);
    });
});

describe('orientation toggle', () => {
    it('alternates between portrait and landscape and moves the plugin with it', async () => {
        await mountPlayer();
        const results = [];
        for (let i = 0; i < 3; i++) {
            results.push([wrapper.vm.toggleOrientation(), picture(), pluginTurn()]);
        }
        expect(results).toEqual([
            [true, 270, 0.75],
            [false, 0, 0],
            [true, 270, 0.75],
        ]);
    });

    it('decides from the applied rotation, not from the picture', async () => {
        await mountPlayer();
        await show(clip(1, 1));
        library().getPlugin('rotate').rotate(false, true, 1);
        expect(wrapper.vm.toggleOrientation()).toBe(false);
        expect(picture()).toBe(0);
    });
});

describe('fullscreen toggle', () => {
    const routes = {
        'the player area': () => library().root,
        'the picture': () => library().media,
        "the library's control bar": () => library().root.querySelector('xg-controls'),
    };
    it.each(Object.keys(routes))('a double-click on %s toggles the window once', async (route) => {
        await mountPlayer();
        await show(clip(1));
        vi.mocked(service.ToggleFullscreen).mockResolvedValue(true);
        const ownFullscreen = vi.spyOn(library(), 'getFullscreen');
        dblclick(routes[route]());
        await flushPromises();
        dblclick(routes[route]());
        await flushPromises();
        expect(service.ToggleFullscreen).toHaveBeenCalledTimes(2);
        expect(ownFullscreen).not.toHaveBeenCalled();
        expect(wrapper.emitted('fullscreen-change')).toEqual([[true], [false]]);
    });

    it("the library's fullscreen button toggles the window", async () => {
        await mountPlayer();
        vi.mocked(service.ToggleFullscreen).mockResolvedValue(true);
        const ownFullscreen = vi.spyOn(library(), 'getFullscreen');
        library().root.querySelector('.xgplayer-fullscreen').click();
        await flushPromises();
        expect(service.ToggleFullscreen).toHaveBeenCalledTimes(1);
        expect(ownFullscreen).not.toHaveBeenCalled();
        expect(wrapper.emitted('fullscreen-change')).toEqual([[true]]);
    });

    it('a failed toggle changes nothing', async () => {
        await mountPlayer();
        vi.spyOn(console, 'error').mockImplementation(() => {});
        vi.mocked(service.ToggleFullscreen).mockRejectedValueOnce(new Error('no window')).mockResolvedValue(true);
        dblclick(library().root);
        await flushPromises();
        expect(wrapper.emitted('fullscreen-change')).toBeUndefined();
        dblclick(library().root);
        await flushPromises();
        expect(wrapper.emitted('fullscreen-change')).toEqual([[true]]);
    });
});

describe('playback', () => {
    it('reports the end of a clip', async () => {
        await mountPlayer();
        await show(clip(1));
        library().emit('ended');
        expect(wrapper.emitted('ended')).toHaveLength(1);
    });

    it('pauses, reports and resumes', async () => {
        await mountPlayer();
        await show(clip(1));
        const states = [wrapper.vm.isPlaying()];
        wrapper.vm.pausePlayback();
        states.push(wrapper.vm.isPlaying());
        wrapper.vm.resumePlayback();
        await flushPromises();
        states.push(wrapper.vm.isPlaying());
        expect(states).toEqual([true, false, true]);
    });

    it('is let go on unmount', async () => {
        await mountPlayer();
        const root = library().root;
        const destroy = vi.spyOn(library(), 'destroy');
        wrapper.unmount();
        wrapper = null;
        expect(destroy).toHaveBeenCalledTimes(1);
        dblclick(root);
        await flushPromises();
        expect(service.ToggleFullscreen).not.toHaveBeenCalled();
    });
});

describe('empty player', () => {
    const hint = () => wrapper.element.querySelector('.player-empty');
    const hintTexts = () => [...hint().children].map((line) => line.textContent);

    it.each([
        ['no-folder', 'No clip folder is set', 'Choose the folder that holds your clips in Settings.'],
        [
            'no-clips',
            'No playable clips in /media/短片 yet',
            'MP4, MKV, AVI and WebM files play. Open the playlist to look again, or choose another folder in Settings.',
        ],
        ['pick', 'No clip chosen yet', 'Open the playlist (its button or the L key) and click a clip to play it.'],
    ])('says what to do while no clip is current: %s', async (state, title, detail) => {
        applyLanguage('en');
        await mountPlayer();
        await wrapper.setProps({ emptyState: state, clipFolder: '/media/短片' });
        expect(hintTexts()).toEqual([title, detail]);
        // The library's error for the empty address is kept out of sight.
        expect(wrapper.element.classList.contains('idle')).toBe(true);
        applyLanguage('zh-CN');
        await flushPromises();
        expect(hintTexts()[0]).not.toBe(title);
    });

    it('goes when a clip becomes current, and no longer holds back the library error display', async () => {
        await mountPlayer();
        await show(clip(1));
        expect(hint()).toBeNull();
        expect(wrapper.element.classList.contains('idle')).toBe(false);
    });

    it('a double-click on the hint toggles fullscreen as on the player', async () => {
        vi.mocked(service.ToggleFullscreen).mockResolvedValue(true);
        await mountPlayer();
        dblclick(hint());
        await flushPromises();
        expect(service.ToggleFullscreen).toHaveBeenCalledTimes(1);
        expect(wrapper.emitted('fullscreen-change')).toEqual([[true]]);
    });
});

describe('the library, loaded after the first screen', () => {
    // No frame is painted in these cases: only a clip can bring the library.
    function mountBeforeFirstFrame() {
        vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 0);
        vi.spyOn(console, 'warn').mockImplementation(() => {});
        wrapper = mount(Player, { props: { video: null }, attachTo: document.body });
    }

    it('plays a clip chosen before it has loaded', async () => {
        mountBeforeFirstFrame();
        expect(library()).toBeNull();
        await wrapper.setProps({ video: clip(1, 1) });
        await vi.waitFor(() => expect(library()).toBeTruthy(), { timeout: 10000 });
        await flushPromises();
        expect(library().media.src).toBe(clip(1).url);
        expect(picture()).toBe(270);
    });

    it('plays only the last of the clips chosen while it loads', async () => {
        const addresses = vi.spyOn(window.HTMLMediaElement.prototype, 'src', 'set');
        mountBeforeFirstFrame();
        await wrapper.setProps({ video: clip(1) });
        await wrapper.setProps({ video: clip(2) });
        await vi.waitFor(() => expect(library()).toBeTruthy(), { timeout: 10000 });
        await flushPromises();
        const clipsLoaded = addresses.mock.calls.map(([url]) => url).filter(Boolean);
        expect(clipsLoaded).toEqual([clip(2).url]);
        expect(library().media.src).toBe(clip(2).url);
    });

    it('keeps a turn asked for before it has loaded', async () => {
        mountBeforeFirstFrame();
        const video = clip(1);
        await wrapper.setProps({ video });
        // As the root view does: the turn is stored on the current record.
        expect(wrapper.vm.toggleOrientation()).toBe(true);
        video.vertical_screen = 1;
        await vi.waitFor(() => expect(library()).toBeTruthy(), { timeout: 10000 });
        await flushPromises();
        expect(picture()).toBe(270);
        expect(wrapper.vm.toggleOrientation()).toBe(false);
        expect(picture()).toBe(0);
    });

    it('turns the window to fullscreen before it has loaded', async () => {
        vi.mocked(service.ToggleFullscreen).mockResolvedValue(true);
        mountBeforeFirstFrame();
        dblclick(wrapper.element.querySelector('.player-empty'));
        await flushPromises();
        expect(service.ToggleFullscreen).toHaveBeenCalledTimes(1);
        expect(wrapper.emitted('fullscreen-change')).toEqual([[true]]);
    });

    it('builds nothing for a player that went before it loaded', async () => {
        const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
        mountBeforeFirstFrame();
        const player = wrapper.vm;
        await wrapper.setProps({ video: clip(1) });
        wrapper.unmount();
        wrapper = null;
        await new Promise((resolve) => setTimeout(resolve, 200));
        await flushPromises();
        expect(player.player).toBeNull();
        expect(errors).not.toHaveBeenCalled();
    });
});
