import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick, shallowRef } from 'vue';
import { flushPromises, mount } from '@vue/test-utils';

vi.mock('../api/appService.js', () => ({
    GetClipFacts: vi.fn(async () => null),
    GetPlayPosition: vi.fn(),
    SavePlayPosition: vi.fn(async () => null),
    CountPlay: vi.fn(async () => null),
    CheckResumeClips: vi.fn(),
    GetPlayMemory: vi.fn(),
}));

import * as service from '../api/appService.js';
import { SAVE_EVERY_MS, usePlayMemory } from './usePlayMemory.js';
import { forgetPlayMemory, memoryOf, resumeChoice } from '../stores/playMemory.js';

// The player library as the composable meets it: media events by name, the
// clip's time, length and pause state.
class StandInPlayer {
    constructor() {
        this.handlers = new Map();
        this.currentTime = 0;
        this.duration = NaN;
        this.paused = true;
    }
    on(name, handler) {
        this.handlers.set(name, [...(this.handlers.get(name) ?? []), handler]);
    }
    off(name, handler) {
        this.handlers.set(
            name,
            (this.handlers.get(name) ?? []).filter((h) => h !== handler),
        );
    }
    emit(name) {
        for (const handler of this.handlers.get(name) ?? []) handler();
    }
    load(length) {
        this.currentTime = 0;
        this.duration = length;
        this.emit('loadedmetadata');
    }
    play() {
        this.paused = false;
        this.emit('play');
    }
    pause() {
        this.paused = true;
        this.emit('pause');
    }
    // Plays on in steps of a quarter second, as time updates come.
    advance(seconds) {
        for (let i = 0; i < seconds * 4; i += 1) {
            this.currentTime += 0.25;
            this.emit('timeupdate');
            vi.advanceTimersByTime(250);
        }
    }
}

const clip = (id) => ({ id, url: `http://127.0.0.1:1/video/${id}.mp4` });

let wrapper;
let player;
let current;

async function mountMemory() {
    player = new StandInPlayer();
    const instance = shallowRef(null);
    current = shallowRef(null);
    wrapper = mount(
        defineComponent({
            setup() {
                usePlayMemory(instance, () => current.value);
                return () => h('div');
            },
        }),
    );
    instance.value = player;
    await nextTick();
}

// Makes `video` current, answers its saved position and loads it.
async function show(video, saved, length) {
    vi.mocked(service.GetPlayPosition).mockResolvedValueOnce(saved);
    current.value = video;
    await nextTick();
    player.load(length);
    await flushPromises();
    player.play();
}

const saves = () => vi.mocked(service.SavePlayPosition).mock.calls;

beforeEach(() => {
    vi.useFakeTimers();
    vi.clearAllMocks();
    vi.mocked(service.GetPlayPosition).mockReset();
    forgetPlayMemory();
    resumeChoice.value = 'longer_than_a_minute';
});

afterEach(() => {
    wrapper?.unmount();
    vi.useRealTimers();
});

describe('resuming', () => {
    it.each([
        ['longer_than_a_minute', 120, 50, 50],
        ['longer_than_a_minute', 8, 4, 0],
        ['always', 30, 12, 12],
        ['never', 120, 50, 0],
    ])('with %s, a %ss clip left at %ss starts at %ss', async (choice, length, position, start) => {
        resumeChoice.value = choice;
        await mountMemory();
        await show(clip(1), { position, length }, length);
        expect(player.currentTime).toBe(start);
        expect(service.GetPlayPosition).toHaveBeenCalledTimes(choice === 'never' ? 0 : 1);
    });

    it('resumes also when the position comes after the length', async () => {
        await mountMemory();
        let answer;
        vi.mocked(service.GetPlayPosition).mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
        current.value = clip(1);
        await nextTick();
        player.load(120);
        player.play();
        answer({ position: 50, length: 120 });
        await flushPromises();
        expect(player.currentTime).toBe(50);
    });
});

describe('saving', () => {
    it('saves every 5 s while playing, on a pause, on another clip and from the start at the end', async () => {
        await mountMemory();
        await show(clip(1), { position: 50, length: 120 }, 120);
        player.advance(4);
        expect(saves()).toEqual([]);
        player.advance(1.5);
        expect(saves()).toEqual([[1, 55, 120]]);
        player.pause();
        expect(saves()).toEqual([[1, 55, 120]]);
        vi.advanceTimersByTime(SAVE_EVERY_MS * 3);
        expect(saves()).toHaveLength(1);
        player.play();
        player.advance(2);
        player.pause();
        expect(saves().at(-1)).toEqual([1, 57, 120]);

        player.play();
        player.advance(1);
        await show(clip(2), { position: 0, length: 0 }, 8);
        expect(saves().at(-1)).toEqual([1, 58, 120]);
        expect(memoryOf(1)).toMatchObject({ position: 58, length: 120 });

        player.advance(8);
        player.paused = true;
        player.emit('ended');
        expect(saves().at(-1)).toEqual([2, 0, 8]);
    });

    it('saves when the page goes and when the player goes', async () => {
        await mountMemory();
        await show(clip(3), { position: 0, length: 0 }, 300);
        player.advance(3);
        window.dispatchEvent(new Event('pagehide'));
        expect(saves()).toEqual([[3, 3, 300]]);
        player.advance(2);
        wrapper.unmount();
        wrapper = null;
        expect(saves().at(-1)).toEqual([3, 5, 300]);
    });

    it('keeps the saved position of a clip left before its start was decided', async () => {
        await mountMemory();
        vi.mocked(service.GetPlayPosition).mockReturnValueOnce(new Promise(() => {}));
        current.value = clip(1);
        await nextTick();
        player.load(120);
        await show(clip(2), { position: 0, length: 0 }, 60);
        expect(saves()).toEqual([]);
    });
});

describe('counting', () => {
    it.each([
        [120, 10],
        [8, 4],
    ])('a %ss clip is counted once after %ss of watching; seeks are no watching', async (length, after) => {
        await mountMemory();
        await show(clip(7), { position: 0, length: 0 }, length);
        player.currentTime = length / 4; // a seek forward
        player.emit('timeupdate');
        player.advance(after - 0.25);
        expect(service.CountPlay).not.toHaveBeenCalled();
        player.advance(0.25);
        player.advance(Math.min(3, length - after - length / 4));
        expect(service.CountPlay).toHaveBeenCalledTimes(1);
        expect(service.CountPlay).toHaveBeenCalledWith(7, after);
        await flushPromises();
        expect(memoryOf(7).play_count).toBe(1);
        expect(memoryOf(7).last_played).toBeGreaterThan(0);
    });

    it('a clip played again after its end counts again', async () => {
        await mountMemory();
        await show(clip(8), { position: 0, length: 0 }, 8);
        player.advance(8);
        player.emit('ended');
        player.currentTime = 0;
        player.emit('timeupdate');
        player.play();
        player.advance(4);
        expect(service.CountPlay).toHaveBeenCalledTimes(2);
    });
});
