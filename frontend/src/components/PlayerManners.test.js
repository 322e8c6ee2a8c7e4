import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';

vi.mock('../api/appService.js', () => ({
    ToggleFullscreen: vi.fn(),
    GetPlayerVolume: vi.fn(),
    SavePlayerVolume: vi.fn(),
    GetVideoPreviews: vi.fn(async (id) => ({ id, state: 'failed', sheet_url: '', index_url: '' })),
    onBackendEvent: vi.fn(() => () => {}),
    // Nothing was left part-way: every clip starts at its beginning.
    GetPlayPosition: vi.fn(async () => ({ position: 0, length: 0 })),
    SavePlayPosition: vi.fn(async () => null),
    CountPlay: vi.fn(async () => null),
}));

import * as service from '../api/appService.js';
import { applyLanguage } from '../i18n/index.js';
import { SAVE_DELAY_MS } from '../composables/useVolumeMemory.js';
import { LEVEL_SHOWN_MS } from '../composables/usePlayerVolume.js';
import Player from './Player.vue';

// What the player does beyond playing, with the real xgplayer on the test
// page and the service client replaced at its seam.
let wrapper;

// The test page's video element keeps its volume and mute but does not
// report their changes; a browser does.
for (const field of ['volume', 'muted']) {
    const own = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, field);
    Object.defineProperty(HTMLMediaElement.prototype, field, {
        ...own,
        set(value) {
            own.set.call(this, value);
            this.dispatchEvent(new Event('volumechange'));
        },
    });
}

const clip = (id, file_path = `clip${id}.mp4`, title = `clip ${id}`) => ({
    id,
    title,
    file_path,
    vertical_screen: 0,
    url: `http://127.0.0.1:19790/video/${file_path}`,
});

async function mountPlayer({ stored = { volume: 60, muted: false }, video = null } = {}) {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.mocked(service.GetPlayerVolume).mockImplementation(async () => stored);
    vi.mocked(service.SavePlayerVolume).mockResolvedValue(null);
    wrapper = mount(Player, { props: { video }, attachTo: document.body });
    await vi.waitFor(() => expect(library()).toBeTruthy(), { timeout: 10000 });
    await flushPromises();
}

const library = () => wrapper.vm.player;
const saved = () => vi.mocked(service.SavePlayerVolume).mock.calls;
const levelText = () => wrapper.find('.volume-level .volume-text');

async function show(video) {
    await wrapper.setProps({ video });
    await flushPromises();
}

// The library's first load takes a few seconds on a busy machine.
beforeAll(() => Promise.all([import('xgplayer'), import('xgplayer/es/plugins/rotate')]), 30000);

afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    document.body.innerHTML = '';
    vi.useRealTimers();
    vi.restoreAllMocks();
    vi.clearAllMocks();
    applyLanguage('zh-CN');
});

describe('volume keys', () => {
    const cases = [
        // name, stored {volume, muted}, steps (+1 up, -1 down, 'mute'), library's volume and mute, text shown
        ['up raises by 5 %', { volume: 40, muted: false }, [1], [0.45, false], 'Volume 45 %'],
        ['down lowers by 5 %', { volume: 40, muted: false }, [-1, -1], [0.3, false], 'Volume 30 %'],
        ['no higher than 100 %', { volume: 98, muted: false }, [1, 1], [1, false], 'Volume 100 %'],
        ['no lower than 0 %', { volume: 3, muted: false }, [-1], [0, false], 'Volume 0 %'],
        ['M mutes', { volume: 40, muted: false }, ['mute'], [0.4, true], 'Muted'],
        ['M again unmutes', { volume: 40, muted: true }, ['mute'], [0.4, false], 'Volume 40 %'],
        ['a step ends a mute', { volume: 40, muted: true }, [1], [0.45, false], 'Volume 45 %'],
    ];
    it.each(cases)('%s, and the level shows for a second', async (_name, stored, steps, [volume, muted], text) => {
        applyLanguage('en');
        await mountPlayer({ stored });
        vi.useFakeTimers();
        for (const step of steps) {
            if (step === 'mute') wrapper.vm.toggleMute();
            else wrapper.vm.stepVolume(step);
        }
        await flushPromises();
        expect([library().volume, library().muted]).toEqual([volume, muted]);
        expect(levelText().text()).toBe(text);
        vi.advanceTimersByTime(LEVEL_SHOWN_MS - 50);
        await flushPromises();
        expect(levelText().exists()).toBe(true);
        vi.advanceTimersByTime(100);
        await flushPromises();
        expect(levelText().exists()).toBe(false);
    });

    it.each([
        ['zh-CN', '音量 45%', '已静音'],
        ['zh-TW', '音量 45%', '已靜音'],
        ['en', 'Volume 45 %', 'Muted'],
        ['ja', '音量 45%', 'ミュート'],
        ['ko', '음량 45%', '음소거됨'],
    ])('the level speaks %s', async (language, level, mutedText) => {
        applyLanguage(language);
        await mountPlayer({ stored: { volume: 40, muted: false } });
        wrapper.vm.stepVolume(1);
        await flushPromises();
        expect(levelText().text()).toBe(level);
        wrapper.vm.toggleMute();
        await flushPromises();
        expect(levelText().text()).toBe(mutedText);
    });
});

describe('volume memory', () => {
    it('applies the stored volume and mute when the player starts, and saves nothing for it', async () => {
        await mountPlayer({ stored: { volume: 35, muted: true } });
        await new Promise((resolve) => setTimeout(resolve, SAVE_DELAY_MS + 50));
        expect([library().volume, library().muted]).toEqual([0.35, true]);
        expect(saved()).toEqual([]);
    });

    it('keeps the volume through a change of clip', async () => {
        await mountPlayer({ stored: { volume: 35, muted: false } });
        await show(clip(1));
        await show(clip(2));
        expect(library().volume).toBe(0.35);
    });

    it.each([
        ['a read that fails', () => Promise.reject(new Error('no bridge'))],
        ['a volume out of range', async () => ({ volume: 'loud', muted: 1 })],
    ])("leaves the library's volume after %s", async (_name, answer) => {
        const log = vi.spyOn(console, 'error').mockImplementation(() => {});
        vi.spyOn(console, 'warn').mockImplementation(() => {});
        vi.mocked(service.GetPlayerVolume).mockImplementation(answer);
        wrapper = mount(Player, { props: { video: null }, attachTo: document.body });
        await vi.waitFor(() => expect(library()).toBeTruthy(), { timeout: 10000 });
        await flushPromises();
        expect([library().volume, library().muted]).toEqual([0.6, false]);
        log.mockRestore();
    });

    it('saves each change by key, by the library and by mute, a few times a second at most, the last one always', async () => {
        await mountPlayer({ stored: { volume: 50, muted: false } });
        for (let i = 0; i < 6; i++) wrapper.vm.stepVolume(1); // a held key
        await vi.waitFor(() => expect(saved().length).toBeGreaterThan(0));
        await new Promise((resolve) => setTimeout(resolve, SAVE_DELAY_MS + 50));
        expect(saved()).toEqual([[80, false]]);

        library().volume = 0.2; // the library's own volume control
        await new Promise((resolve) => setTimeout(resolve, SAVE_DELAY_MS + 50));
        wrapper.vm.toggleMute();
        await new Promise((resolve) => setTimeout(resolve, SAVE_DELAY_MS + 50));
        expect(saved()).toEqual([
            [80, false],
            [20, false],
            [20, true],
        ]);
    });

    it.each([
        ['the page is hidden', () => window.dispatchEvent(new Event('pagehide'))],
        ['the page unloads', () => window.dispatchEvent(new Event('beforeunload'))],
        ['the player goes', () => wrapper.unmount()],
    ])('saves a change at once when %s', async (_name, leave) => {
        await mountPlayer({ stored: { volume: 50, muted: false } });
        wrapper.vm.stepVolume(-1);
        await flushPromises(); // the library reports the change
        await vi.waitFor(() => expect(library().volume).toBe(0.45));
        await new Promise((resolve) => setTimeout(resolve, 0));
        leave();
        expect(saved()).toEqual([[45, false]]);
        if (!wrapper.vm) wrapper = null;
    });
});

describe('seek and frame steps', () => {
    async function playing(at, duration = 300) {
        await mountPlayer();
        await show(clip(1));
        Object.defineProperty(library().media, 'duration', { configurable: true, get: () => duration });
        library().media.dispatchEvent(new Event('durationchange'));
        library().currentTime = at;
    }

    it.each([
        ['a minute forward', 100, 60, 160],
        ['a minute back', 100, -60, 40],
        ['not before the start', 30, -60, 0],
        ['not past the end', 280, 60, 300],
    ])('seeks %s', async (_name, at, seconds, expected) => {
        await playing(at);
        wrapper.vm.seekBy(seconds);
        expect(library().currentTime).toBe(expected);
    });

    it('steps one frame (1/25 s without a known frame rate) only while paused', async () => {
        await playing(10);
        wrapper.vm.stepFrame(1);
        expect(library().currentTime).toBe(10);
        library().pause();
        wrapper.vm.stepFrame(1);
        expect(library().currentTime).toBeCloseTo(10.04, 6);
        wrapper.vm.stepFrame(-1);
        wrapper.vm.stepFrame(-1);
        expect(library().currentTime).toBeCloseTo(9.96, 6);
    });

    it('does nothing before a clip plays', async () => {
        await mountPlayer();
        wrapper.vm.seekBy(60);
        wrapper.vm.stepFrame(1);
        expect(library().currentTime).toBe(0);
    });
});

describe("the clip's title over the player", () => {
    const caption = () => wrapper.find('.player-caption');
    const lines = () => caption().findAll('div').map((line) => line.text());

    it.each([
        ['a clip at the top shows its title alone', 'beach.mp4', ['Beach at dawn']],
        ['a clip in a folder shows the folder too', 'summer/beach.mp4', ['Beach at dawn', 'summer']],
        ['a deeper folder is shown whole', 'trips/2024/東京/beach.mp4', ['Beach at dawn', 'trips/2024/東京']],
    ])('%s', async (_name, path, expected) => {
        await mountPlayer();
        await show(clip(1, path, 'Beach at dawn'));
        expect(lines()).toEqual(expected);
    });

    it('shows while the controls do and fades with them', async () => {
        await mountPlayer();
        expect(caption().exists()).toBe(false);
        await show(clip(1));
        const root = library().root;
        const states = [];
        for (const change of [
            () => {},
            () => root.classList.add('xgplayer-inactive'),
            () => root.classList.remove('xgplayer-inactive'),
        ]) {
            change();
            await flushPromises();
            states.push(caption().classes('faded'));
        }
        expect(states).toEqual([false, true, false]);
    });

    it('breaks long titles between words only', async () => {
        await mountPlayer();
        await show(clip(1, 'a/b.mp4', 'A rather long title'));
        for (const line of caption().findAll('div')) {
            const style = getComputedStyle(line.element);
            expect([style.overflowWrap, style.wordBreak, style.hyphens, style.whiteSpace]).toEqual([
                'break-word',
                'normal',
                'none',
                'normal',
            ]);
        }
    });
});

describe("the library's own texts", () => {
    const playTip = () => library().root.querySelector('.xgplayer-play .xg-tips').textContent.trim();
    const rotateTip = () => library().root.querySelector('.xgplayer-rotate .xg-tips')?.textContent.trim();

    it('start in the interface language and switch with it on the live player', async () => {
        applyLanguage('ja');
        await mountPlayer();
        const tips = [[library().lang, playTip()]];
        for (const code of ['zh-CN', 'zh-TW', 'ko', 'en']) {
            applyLanguage(code);
            await flushPromises();
            tips.push([library().lang, playTip()]);
        }
        expect(tips).toEqual([
            ['jp', 'プレイ'],
            ['zh-cn', '播放'],
            ['zh-tw', '播放'],
            ['kr', '재생'],
            ['en', 'Play'],
        ]);
    });

    it('tell an error on show again in the new language', async () => {
        applyLanguage('en');
        await mountPlayer();
        await show(clip(1));
        library().emit('error', { errorType: 'network' });
        library().root.classList.add('xgplayer-is-error');
        const errorText = () => library().root.querySelector('.xgplayer-error-text').textContent;
        const before = errorText();
        applyLanguage('zh-TW');
        await flushPromises();
        expect([before, errorText()]).toEqual(['An error occurred while downloading', '下載錯誤']);
    });
});
