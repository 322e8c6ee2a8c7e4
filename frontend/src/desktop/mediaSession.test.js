import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount } from '@vue/test-utils';
import { defineComponent, h, nextTick, ref } from 'vue';

const bridge = vi.hoisted(() => ({ reports: [], control: null }));
vi.mock('../api/desktopHooks.js', () => ({
    ReportPlayback: vi.fn(async (state) => {
        bridge.reports.push(state);
    }),
    onMediaControl: vi.fn((callback) => {
        bridge.control = callback;
        return () => {
            bridge.control = null;
        };
    }),
}));

import { applyLanguage } from '../i18n/index.js';
import { playbackReport, useDesktopMediaSession } from './mediaSession.js';
import { forgetPlayMemory, rememberPlay } from '../stores/playMemory.js';

const clip = (id) => ({ id, title: `clip ${id}`, file_path: `c${id}.mp4`, url: `http://x/${id}` });
const list = [clip(1), clip(2), clip(3)];

// A player that behaves like the Player component over the media element.
function fakePlayer() {
    const listeners = new Map();
    const instance = {
        paused: true,
        currentTime: 2,
        duration: 10,
        volume: 1,
        muted: false,
        playbackRate: 1,
        on: (name, fn) => listeners.set(name, fn),
        off: (name) => listeners.delete(name),
        fire: (name) => listeners.get(name)?.(),
    };
    return {
        player: instance,
        calls: [],
        isPlaying: () => !instance.paused,
        pausePlayback() {
            this.calls.push('pause');
            instance.paused = true;
        },
        resumePlayback() {
            this.calls.push('resume');
            instance.paused = false;
        },
    };
}

let wrapper;
let state;

function host({ current = 1, playing = false, boss = false } = {}) {
    const player = fakePlayer();
    player.player.paused = !playing;
    state = {
        playerRef: ref(player),
        currentVideo: ref(current ? list[current - 1] : null),
        videoList: ref(list),
        showBossScreen: ref(boss),
        wasPlayingBeforeBoss: ref(boss && true),
        playNext: vi.fn(),
        playPrevious: vi.fn(),
        playFirst: vi.fn(),
    };
    wrapper = mount(
        defineComponent({
            setup() {
                useDesktopMediaSession(state);
                return () => h('div');
            },
        }),
    );
    return player;
}

beforeEach(() => {
    vi.useFakeTimers();
    bridge.reports = [];
});

afterEach(() => {
    wrapper?.unmount();
    vi.useRealTimers();
    applyLanguage('zh-CN');
});

describe('media controls from the desktop', () => {
    // [what, setup, action, value, expected player calls, next, previous]
    const cases = [
        ['play resumes a paused clip', {}, 'play', undefined, ['resume'], 0, 0],
        ['play without a clip resumes nothing', { current: 0 }, 'play', undefined, [], 0, 0],
        ['play under the boss screen does nothing', { boss: true }, 'play', undefined, [], 0, 0],
        ['play-pause pauses a playing clip', { playing: true }, 'play-pause', undefined, ['pause'], 0, 0],
        ['play-pause resumes a paused clip', {}, 'play-pause', undefined, ['resume'], 0, 0],
        ['play-pause under the boss screen does nothing', { boss: true }, 'play-pause', undefined, [], 0, 0],
        ['pause pauses', { playing: true }, 'pause', undefined, ['pause'], 0, 0],
        ['stop pauses', { playing: true }, 'stop', undefined, ['pause'], 0, 0],
        ['next in the middle steps', { current: 2 }, 'next', undefined, [], 1, 0],
        ['next at the last clip does nothing', { current: 3 }, 'next', undefined, [], 0, 0],
        ['next without a clip does nothing', { current: 0 }, 'next', undefined, [], 0, 0],
        ['next under the boss screen does nothing', { current: 2, boss: true }, 'next', undefined, [], 0, 0],
        ['previous in the middle steps', { current: 2 }, 'previous', undefined, [], 0, 1],
        ['previous at the first clip does nothing', { current: 1 }, 'previous', undefined, [], 0, 0],
        ['previous under the boss screen does nothing', { current: 3, boss: true }, 'previous', undefined, [], 0, 0],
        ['an unknown action does nothing', {}, 'eject', undefined, [], 0, 0],
    ];
    it.each(cases)('%s', (_what, setup, action, value, calls, next, previous) => {
        const player = host(setup);
        bridge.control({ action, value });
        expect(player.calls).toEqual(calls);
        expect(state.playNext).toHaveBeenCalledTimes(next);
        expect(state.playPrevious).toHaveBeenCalledTimes(previous);
    });

    // [what, setup, action, whether the play list's first clip starts]
    it.each([
        ['play without a clip starts the first', { current: 0 }, 'play', true],
        ['play-pause without a clip starts the first', { current: 0 }, 'play-pause', true],
        ['play without a clip under the boss screen does not', { current: 0, boss: true }, 'play', false],
        ['next without a clip does not', { current: 0 }, 'next', false],
        ['play with a clip resumes it instead', {}, 'play', false],
    ])('%s', (_what, setup, action, starts) => {
        host(setup);
        bridge.control({ action });
        expect(state.playFirst).toHaveBeenCalledTimes(starts ? 1 : 0);
    });

    it('pause under the boss screen keeps the clip paused when the boss screen goes', () => {
        host({ boss: true });
        bridge.control({ action: 'pause' });
        expect(state.wasPlayingBeforeBoss.value).toBe(false);
    });

    it.each([
        ['set-position', 5, 5],
        ['set-position', 50, 10],
        ['set-position', -1, 0],
        ['seek', 3, 5],
        ['seek', -7, 0],
    ])('%s %s puts the clip at %s s', (action, value, expected) => {
        const player = host();
        bridge.control({ action, value });
        expect(player.player.currentTime).toBe(expected);
    });

    it('stop goes back to the start', () => {
        const player = host({ playing: true });
        bridge.control({ action: 'stop' });
        expect(player.player.currentTime).toBe(0);
    });

    it('volume sets the volume and unmutes', () => {
        const player = host();
        player.player.muted = true;
        bridge.control({ action: 'volume', value: 0.3 });
        expect(player.player.volume).toBe(0.3);
        expect(player.player.muted).toBe(false);
    });
});

describe('playback reports', () => {
    it('say what the desktop shows, with the control bar rules for next and previous', () => {
        applyLanguage('en');
        const player = fakePlayer();
        player.player.paused = false;
        player.player.muted = true;
        expect(playbackReport({ player, currentVideo: list[2], videoList: list, bossScreen: false })).toEqual({
            clip: { id: 3, title: 'clip 3', file_path: 'c3.mp4' },
            playing: true,
            position: 2,
            duration: 10,
            volume: 0,
            rate: 1,
            canPlay: true,
            canNext: false,
            canPrevious: true,
            boss: false,
            inhibitReason: 'Playing a video',
        });
        player.player.duration = NaN;
        const empty = playbackReport({ player: null, currentVideo: null, videoList: [], bossScreen: true });
        expect(empty).toMatchObject({
            clip: null,
            playing: false,
            duration: null,
            canPlay: false,
            canNext: false,
            canPrevious: false,
            boss: true,
        });
        // No clip chosen: Play starts the list's first.
        expect(playbackReport({ player: null, currentVideo: null, videoList: list, bossScreen: false })).toMatchObject({
            clip: null,
            canPlay: true,
        });
        // A clip filtered out of the list: neither step, as on the bar.
        expect(playbackReport({ player, currentVideo: clip(9), videoList: list, bossScreen: false })).toMatchObject({
            canNext: false,
            canPrevious: false,
        });
    });

    it('say how often and when the clip was played, once it was', () => {
        const player = fakePlayer();
        const played = clip(41);
        const report = () => playbackReport({ player, currentVideo: played, videoList: list, bossScreen: false }).clip;
        expect(report()).toEqual({ id: 41, title: 'clip 41', file_path: 'c41.mp4' });
        rememberPlay(41, 1700000000);
        rememberPlay(41, 1700000500);
        expect(report()).toEqual({
            id: 41,
            title: 'clip 41',
            file_path: 'c41.mp4',
            play_count: 2,
            last_played: 1700000500,
        });
        forgetPlayMemory();
        expect(report()).toEqual({ id: 41, title: 'clip 41', file_path: 'c41.mp4' });
    });

    it('go once per burst of changes: the end of a clip and the start of the next read as playing on', async () => {
        const player = host({ playing: true });
        await vi.runAllTimersAsync();
        bridge.reports = [];
        // The clip ends (the player reports a pause), and the next one starts at once.
        player.player.paused = true;
        player.player.fire('pause');
        player.player.fire('ended');
        state.currentVideo.value = list[1];
        player.player.paused = false;
        player.player.fire('play');
        await nextTick();
        await vi.runAllTimersAsync();
        expect(bridge.reports).toHaveLength(1);
        expect(bridge.reports[0]).toMatchObject({ clip: { id: 2 }, playing: true });
    });

    it('follow the boss screen and the play list', async () => {
        host({ current: 2, playing: true });
        await vi.runAllTimersAsync();
        state.showBossScreen.value = true;
        await nextTick();
        await vi.runAllTimersAsync();
        expect(bridge.reports.at(-1)).toMatchObject({ boss: true });
        state.videoList.value = [list[0], list[1]];
        await nextTick();
        await vi.runAllTimersAsync();
        expect(bridge.reports.at(-1)).toMatchObject({ canNext: false, canPrevious: true });
    });
});
