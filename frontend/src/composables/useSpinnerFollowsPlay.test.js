import { describe, expect, it } from 'vitest';
import { defineComponent, h, nextTick, shallowRef } from 'vue';
import { mount } from '@vue/test-utils';
import { useSpinnerFollowsPlay } from './useSpinnerFollowsPlay.js';

// The library's player as far as the spinner goes: its events, its root's
// classes, its media element's time and its pending "waiting" timer.
function fakePlayer() {
    const handlers = new Map();
    const classes = new Set(['xgplayer-isloading']);
    return {
        media: { currentTime: 10, paused: false, seeking: false },
        waitTimer: null,
        on: (name, handler) => handlers.set(name, handler),
        off: (name) => handlers.delete(name),
        emit: (name) => handlers.get(name)?.(),
        hasClass: (name) => classes.has(name),
        removeClass: (name) => classes.delete(name),
        spinning: () => classes.has('xgplayer-isloading'),
    };
}

async function mounted() {
    const player = shallowRef(null);
    const wrapper = mount(defineComponent({ setup: () => (useSpinnerFollowsPlay(player), () => h('div')) }));
    const instance = fakePlayer();
    player.value = instance;
    await nextTick();
    return { instance, wrapper };
}

describe('the loading spinner', () => {
    // name, media state at the two time updates, spinning after them
    it.each([
        ['goes once the time moves on while playing', [{ currentTime: 10 }, { currentTime: 10.25 }], false],
        ['stays while the time stands still (a real stall)', [{ currentTime: 10 }, { currentTime: 10 }], true],
        ['stays while paused', [{ currentTime: 10, paused: true }, { currentTime: 10.25, paused: true }], true],
        ['stays while seeking', [{ currentTime: 10, seeking: true }, { currentTime: 12, seeking: true }], true],
    ])('%s', async (_name, updates, spinning) => {
        const { instance } = await mounted();
        for (const state of updates) {
            Object.assign(instance.media, { paused: false, seeking: false }, state);
            instance.emit('timeupdate');
        }
        expect(instance.spinning()).toBe(spinning);
    });

    it("takes the seek's jump for no playing on, and drops the library's pending timer once it plays", async () => {
        const { instance } = await mounted();
        instance.emit('timeupdate');
        instance.emit('seeking');
        instance.media.currentTime = 20;
        instance.emit('timeupdate');
        expect(instance.spinning()).toBe(true);
        instance.waitTimer = setTimeout(() => {}, 1000);
        instance.media.currentTime = 20.25;
        instance.emit('timeupdate');
        expect([instance.spinning(), instance.waitTimer]).toEqual([false, null]);
    });

    it('lets go of the player when the component goes', async () => {
        const { instance, wrapper } = await mounted();
        wrapper.unmount();
        instance.emit('timeupdate');
        instance.media.currentTime = 11;
        instance.emit('timeupdate');
        expect(instance.spinning()).toBe(true);
    });
});
