// The pictures view's moving picture: after the pointer rests 300 ms on a
// clip's picture, its moments flip about four times a second in place of
// the still picture; leaving stops it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';

vi.mock('../api/appService.js', () => ({
    GetVideoPreviews: vi.fn(),
    onBackendEvent: vi.fn(() => () => {}),
}));

import * as service from '../api/appService.js';
import { resetClipPreviews } from '../stores/clipPreviews.js';
import PreviewFlip from './PreviewFlip.vue';

const INDEX = { times: [0, 2, 4, 6, 8, 10], columns: 6, rows: 1, tile_width: 160, tile_height: 90, duration: 12 };
let wrapper;

beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(service.GetVideoPreviews).mockImplementation(async (id) => ({
        id,
        state: 'ready',
        sheet_url: `http://127.0.0.1:19790/preview/c${id}.mp4?part=sheet&v=1`,
        index_url: `http://127.0.0.1:19790/preview/c${id}.mp4?part=index&v=1`,
    }));
    vi.stubGlobal('fetch', vi.fn(async () => ({ ok: true, json: async () => INDEX })));
    vi.stubGlobal(
        'Image',
        class {
            set src(_) {
                queueMicrotask(() => this.onload());
            }
        },
    );
    wrapper = mount(PreviewFlip, {
        props: { videoId: 7 },
        slots: { default: '<img class="still" />' },
        attachTo: document.body,
    });
    // The box of the row's picture: 96 x 54.
    Object.defineProperty(wrapper.element, 'clientWidth', { value: 96 });
    Object.defineProperty(wrapper.element, 'clientHeight', { value: 54 });
});

afterEach(() => {
    wrapper.unmount();
    document.body.innerHTML = '';
    resetClipPreviews();
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.clearAllMocks();
});

const moment = () => wrapper.find('.preview-moment');

async function pass(ms) {
    await vi.advanceTimersByTimeAsync(ms);
    await flushPromises();
}

describe('resting on a picture', () => {
    it('asks nothing and changes nothing when the pointer only passes', async () => {
        await wrapper.trigger('mouseenter');
        await pass(299);
        await wrapper.trigger('mouseleave');
        await pass(1000);
        expect(service.GetVideoPreviews).not.toHaveBeenCalled();
        expect(moment().exists()).toBe(false);
        expect(wrapper.find('.still').exists()).toBe(true);
    });

    it('flips through the moments about four a second after 300 ms, and stops on leaving', async () => {
        await wrapper.trigger('mouseenter');
        await pass(300);
        expect(service.GetVideoPreviews.mock.calls).toEqual([[7]]);
        expect(moment().attributes('data-moment')).toBe('0');
        expect(moment().attributes('style')).toContain('scale(0.6)');
        const seen = [];
        for (let i = 0; i < 8; ++i) {
            await pass(250);
            seen.push(moment().attributes('data-moment'));
        }
        // After the last moment the first comes again.
        expect(seen).toEqual(['1', '2', '3', '4', '5', '0', '1', '2']);
        await wrapper.trigger('mouseleave');
        await pass(1000);
        expect(moment().exists()).toBe(false);
        // Coming back asks nothing more: the sheet is known.
        await wrapper.trigger('mouseenter');
        await pass(300);
        expect(service.GetVideoPreviews).toHaveBeenCalledTimes(1);
        expect(moment().attributes('data-moment')).toBe('0');
    });
});
