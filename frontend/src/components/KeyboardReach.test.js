// Controls reached by the keyboard: icon buttons named by their tooltip's
// text (or their own name where there is none), chips and sort keys that
// are buttons pressed by Enter and Space, and the key sheet that takes the
// focus and gives it back.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';

vi.mock('../api/appService.js', () => ({
    GetPlaylistSort: vi.fn(async () => ({ key: 'added', descending: false, seed: 0 })),
    SavePlaylistSort: vi.fn(async () => null),
}));

import { applyLanguage } from '../i18n/index.js';
import { playlistSort, resetPlaylistSort } from '../stores/playlistSort.js';
import PlaylistHeader from './PlaylistHeader.vue';
import PlaylistFilter from './PlaylistFilter.vue';
import SortChoices from './SortChoices.vue';
import KeySheet from './KeySheet.vue';

let wrapper;
const mountIt = async (component, props = {}) => {
    wrapper = mount(component, { props, global: { plugins: [ElementPlus] }, attachTo: document.body });
    await flushPromises();
};

beforeEach(() => {
    applyLanguage('en');
    resetPlaylistSort();
});
afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    document.body.innerHTML = '';
});

const press = (element, key) =>
    element.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));

it("the playlist header's icon buttons carry their names", async () => {
    await mountIt(PlaylistHeader, { playMode: 'sequential' });
    const names = wrapper.findAll('button').map((button) => button.attributes('aria-label'));
    expect(names).toEqual(['Category Filter', 'Sequential', 'Shuffle', 'Close']);
});

describe.each([
    ['Enter', 'Enter'],
    ['Space', ' '],
])('%s presses', (_name, key) => {
    it('a sort key, which is a button', async () => {
        await mountIt(SortChoices);
        const length = wrapper.find('.sort-key-length');
        expect(length.attributes('role')).toBe('button');
        expect(length.attributes('tabindex')).toBe('0');
        press(length.element, key);
        await flushPromises();
        expect(playlistSort.value.key).toBe('length');
        expect(wrapper.emitted('chosen')).toEqual([['length']]);
    });

    it('a tag chip of the filter', async () => {
        await mountIt(PlaylistFilter, {
            minRating: 0,
            categories: [{ id: 3, name: 'Place', tags: [{ id: 7, name: 'Beach' }] }],
            isSelected: () => false,
            hasFilter: false,
            playedTerm: null,
            furtherTerms: {},
        });
        const chip = wrapper.findAll('.filter-chip').find((element) => element.text() === 'Beach');
        expect(chip.attributes('role')).toBe('button');
        press(chip.element, key);
        await flushPromises();
        expect(wrapper.emitted('chip-click')).toEqual([[3, 7]]);
        expect(wrapper.emitted('close')).toBeUndefined();
    });
});

it('the key sheet takes the focus and gives it back', async () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    await mountIt(KeySheet);
    expect(document.activeElement).toBe(wrapper.find('.key-sheet').element);
    wrapper.unmount();
    wrapper = null;
    expect(document.activeElement).toBe(opener);
});
