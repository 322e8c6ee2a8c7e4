import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';

vi.mock('../api/appService.js', () => ({
    ToggleFullscreen: vi.fn(),
    GetPlayerVolume: vi.fn(async () => ({ volume: 60, muted: false })),
    SavePlayerVolume: vi.fn(async () => null),
    GetVideoPreviews: vi.fn(async (id) => ({ id, state: 'failed', sheet_url: '', index_url: '' })),
    onBackendEvent: vi.fn(() => () => {}),
    GetPlayPosition: vi.fn(async () => ({ position: 0, length: 0 })),
    SavePlayPosition: vi.fn(async () => null),
    CountPlay: vi.fn(async () => null),
}));

import { applyLanguage } from '../i18n/index.js';
import Player from './Player.vue';

// The real xgplayer on the test page; the engine's clock and events are
// played by the test (the test page plays no media).
let wrapper;
const clip = (id) => ({
    id,
    title: `clip ${id}`,
    vertical_screen: 0,
    url: `http://127.0.0.1:19790/video/clip${id}.mp4`,
});
const library = () => wrapper.vm.player;
const media = () => library().media;
const note = () => wrapper.element.querySelector('.player-note')?.textContent.trim() ?? null;
const marks = () => [...wrapper.element.querySelectorAll('.player-mark')].map((mark) => mark.textContent.trim());
const band = () => library().root.querySelector('.xgplayer-progress-outer .loop-band');

beforeAll(() => Promise.all([import('xgplayer'), import('xgplayer/es/plugins/rotate')]), 30000);

async function playing(video = clip(1), duration = 10) {
    applyLanguage('en');
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    wrapper = mount(Player, { props: { video: null }, attachTo: document.body });
    await vi.waitFor(() => expect(library()).toBeTruthy(), { timeout: 10000 });
    await wrapper.setProps({ video });
    await flushPromises();
    Object.defineProperty(media(), 'duration', { configurable: true, get: () => duration });
    Object.defineProperty(media(), 'readyState', { configurable: true, get: () => 4 });
    media().dispatchEvent(new Event('durationchange'));
}

// The engine has reached `seconds` by playing on, or by a seek.
async function playTo(seconds) {
    media().currentTime = seconds;
    media().dispatchEvent(new Event('timeupdate'));
    await flushPromises();
}
async function seekTo(seconds) {
    media().currentTime = seconds;
    media().dispatchEvent(new Event('seeking'));
    media().dispatchEvent(new Event('timeupdate'));
    await flushPromises();
}
async function press(method) {
    wrapper.vm[method]();
    await flushPromises();
}

afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    document.body.innerHTML = '';
    vi.restoreAllMocks();
    applyLanguage('zh-CN');
});

describe('speed', () => {
    it('steps through the keys, tells each step and marks all but 1x', async () => {
        await playing();
        const seen = [];
        for (const method of ['faster', 'faster', 'slower', 'slower', 'slower', 'normalSpeed']) {
            await press(method);
            seen.push([media().playbackRate, note(), marks()]);
        }
        expect(seen).toEqual([
            [1.25, '1.25×', ['1.25×']],
            [1.5, '1.5×', ['1.5×']],
            [1.25, '1.25×', ['1.25×']],
            [1, '1×', []],
            [0.75, '0.75×', ['0.75×']],
            [1, '1×', []],
        ]);
        expect(media().preservesPitch).toBe(true);
    });

    it('the player menu offers every step, and a choice there is the session speed', async () => {
        await playing();
        const items = [...library().root.querySelectorAll('.xgplayer-playbackrate li')];
        expect(items.map((item) => item.getAttribute('rate'))).toEqual([
            '4',
            '3',
            '2',
            '1.5',
            '1.25',
            '1',
            '0.75',
            '0.5',
            '0.25',
        ]);
        library().playbackRate = 3; // as the menu sets it
        media().dispatchEvent(new Event('ratechange'));
        await flushPromises();
        expect([note(), marks()]).toEqual(['3×', ['3×']]);
        await press('faster');
        expect(media().playbackRate).toBe(4);
    });

    it('holds for the next clip, whatever loading it reset', async () => {
        await playing();
        await press('faster');
        await wrapper.setProps({ video: clip(2) });
        media().playbackRate = 1; // the engine's load resets the rate
        media().dispatchEvent(new Event('loadedmetadata'));
        await flushPromises();
        expect(media().playbackRate).toBe(1.25);
        expect(marks()).toEqual(['1.25×']);
    });

    it('stays within 0.25x and 4x', async () => {
        await playing();
        for (let i = 0; i < 12; i++) await press('faster');
        expect(media().playbackRate).toBe(4);
        for (let i = 0; i < 12; i++) await press('slower');
        expect(media().playbackRate).toBe(0.25);
    });
});

describe('repeat', () => {
    it('starts the clip again at its end instead of the next one, until turned off', async () => {
        await playing();
        await press('toggleRepeat');
        expect([note(), marks()]).toEqual(['Repeat on', ['Repeat']]);
        await playTo(10);
        const play = vi.spyOn(library(), 'play');
        library().emit('ended');
        expect(wrapper.emitted('ended')).toBeUndefined();
        expect([media().currentTime, play.mock.calls.length]).toEqual([0, 1]);

        await press('toggleRepeat');
        expect([note(), marks()]).toEqual(['Repeat off', []]);
        library().emit('ended');
        expect(wrapper.emitted('ended')).toHaveLength(1);
    });
});

describe('A-B loop', () => {
    it('is set by two presses, plays between them, is drawn on the bar and cleared by a third', async () => {
        await playing();
        await playTo(2);
        await press('pressLoopPoint');
        expect(note()).toBe('Loop from 0:02.0: press B again where it ends');
        expect(band().classList.contains('loop-start')).toBe(true);
        await playTo(5);
        await press('pressLoopPoint');
        expect([note(), marks()]).toEqual(['Loop 0:02.0 – 0:05.0', ['A–B']]);
        expect([band().style.left, band().style.width]).toEqual(['20%', '30%']);
        expect(media().currentTime).toBe(2); // B is the playing moment: back to A at once

        await playTo(4.9);
        expect(media().currentTime).toBe(4.9);
        await playTo(5.1);
        expect(media().currentTime).toBe(2);

        await press('pressLoopPoint');
        expect([note(), marks(), band()]).toEqual(['Loop cleared', [], null]);
    });

    it('B before A makes the loop between the two', async () => {
        await playing();
        await playTo(6);
        await press('pressLoopPoint');
        await seekTo(3);
        await press('pressLoopPoint');
        expect(note()).toBe('Loop 0:03.0 – 0:06.0');
    });

    it('refuses a loop shorter than a frame and keeps A', async () => {
        await playing();
        await playTo(2);
        await press('pressLoopPoint');
        await playTo(2.01);
        await press('pressLoopPoint');
        expect([note(), marks()]).toEqual(['Loop too short: less than a frame', []]);
        await playTo(3);
        await press('pressLoopPoint');
        expect(note()).toBe('Loop 0:02.0 – 0:03.0');
    });

    it.each([
        ['a seek before A', 1, true],
        ['a seek past B', 8, true],
        ['a seek inside', 3, false],
    ])('%s: cleared %s', async (_name, seconds, cleared) => {
        await playing();
        await playTo(2);
        await press('pressLoopPoint');
        await playTo(5);
        await press('pressLoopPoint');
        await seekTo(seconds);
        expect(band() === null).toBe(cleared);
        expect(marks()).toEqual(cleared ? [] : ['A–B']);
    });

    it('another clip clears it', async () => {
        await playing();
        await playTo(2);
        await press('pressLoopPoint');
        await playTo(5);
        await press('pressLoopPoint');
        await wrapper.setProps({ video: clip(2) });
        await flushPromises();
        expect([band(), marks()]).toEqual([null, []]);
    });

    it.each([
        ['a loop whose B is the end goes back to A', [2, 10], 2, 'Loop 0:02.0 – 0:10.0'],
        ['with A alone the end becomes B', [7], 7, 'Loop from 0:07.0: press B again where it ends'],
    ])('a clip that ends inside the loop: %s', async (_name, points, back, shownNote) => {
        await playing();
        for (const point of points) {
            await playTo(point);
            await press('pressLoopPoint');
        }
        await playTo(10);
        library().emit('ended');
        await flushPromises();
        expect(wrapper.emitted('ended')).toBeUndefined();
        expect(media().currentTime).toBe(back);
        expect(note()).toBe(shownNote);
        expect(marks()).toEqual(['A–B']);
    });
});
