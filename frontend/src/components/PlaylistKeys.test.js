// The playlist's list by keyboard, in both views: the focus row moved far
// down a long list is scrolled into view and drawn, Enter plays it, a letter
// jumps by title, and Shift+Down marks through the same event as Shift+click.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';

vi.mock('../api/appService.js', () => ({
    GetClipFacts: vi.fn(async () => null),
    GetCategories: vi.fn(async () => []),
    GetFilteredVideos: vi.fn(async () => []),
    GetPlaylistSort: vi.fn(async () => ({ key: 'added', descending: false, seed: 0 })),
    SavePlaylistSort: vi.fn(),
    CheckPlaylistView: vi.fn(async () => 'titles'),
    SetPlaylistView: vi.fn(async () => null),
    GetVideoPicture: vi.fn(async (id, size) => ({ id, size, state: 'pending', url: '', duration: null })),
    onBackendEvent: vi.fn(() => () => {}),
}));

import * as service from '../api/appService.js';
import { Video } from '../api/models.js';
import { applyLanguage } from '../i18n/index.js';
import { resetClipPictures } from '../stores/clipPictures.js';
import { resetPlaylistView } from '../stores/playlistView.js';
import Playlist from './Playlist.vue';

const LIST_HEIGHT = 400;
const ROW_HEIGHTS = { 'picture-row': 70, 'playlist-item': 38 };
const library = (count) =>
    Array.from({ length: count }, (_, index) => {
        const id = index + 1;
        return new Video({
            id,
            title: `clip ${String(id).padStart(2, '0')}`,
            file_path: `c${id}.mp4`,
            url: `http://x/${id}`,
        });
    });

let wrapper;

beforeEach(() => {
    vi.clearAllMocks();
    resetPlaylistView();
    resetClipPictures();
    applyLanguage('en');
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function () {
        return this.classList.contains('playlist-items') ? LIST_HEIGHT : 0;
    });
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function () {
        const kind = Object.keys(ROW_HEIGHTS).find((name) => this.classList.contains(name));
        return kind ? ROW_HEIGHTS[kind] : 0;
    });
});

afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    document.body.innerHTML = '';
    vi.restoreAllMocks();
});

async function mountPanel(view, props = {}) {
    vi.mocked(service.CheckPlaylistView).mockResolvedValue(view);
    wrapper = mount(Playlist, {
        props: { videos: library(60), currentVideo: null, playMode: 'sequential', focusList: true, ...props },
        global: { plugins: [ElementPlus] },
        attachTo: document.body,
    });
    await flushPromises();
}

const list = () => wrapper.element.querySelector('.playlist-items');
async function key(name, modifiers = {}) {
    list().dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true, ...modifiers }));
    await flushPromises();
    await flushPromises();
}
const focusRow = () => wrapper.element.querySelector('.playlist-item.focus-row');

describe.each(['titles', 'pictures'])('the %s view by keyboard', (view) => {
    it('opened by keyboard, the list has the focus and its ring on the first row', async () => {
        await mountPanel(view);
        expect(document.activeElement).toBe(list());
        expect(list().classList.contains('ring-shown')).toBe(true);
        expect(focusRow()?.dataset.index).toBe('0');
    });

    it('Down to the 40th row draws it in view as the focus row; Enter plays it', async () => {
        await mountPanel(view);
        for (let step = 0; step < 39; step += 1) await key('ArrowDown');
        const row = focusRow();
        expect(row?.dataset.index).toBe('39');
        const top = 10 + 39 * ROW_HEIGHTS[view === 'pictures' ? 'picture-row' : 'playlist-item'];
        expect(top).toBeGreaterThanOrEqual(list().scrollTop);
        expect(top + row.offsetHeight).toBeLessThanOrEqual(list().scrollTop + LIST_HEIGHT);
        await key('Enter');
        expect(wrapper.emitted('play-video')).toEqual([[wrapper.props('videos')[39]]]);
    });

    it('End goes to the last row, drawn; Home back to the first', async () => {
        await mountPanel(view);
        await key('End');
        expect(focusRow()?.dataset.index).toBe('59');
        await key('Home');
        expect(focusRow()?.dataset.index).toBe('0');
        expect(list().scrollTop).toBe(0);
    });

    it('the focus row starts at the current clip', async () => {
        const videos = library(60);
        await mountPanel(view, { videos, currentVideo: videos[30] });
        await key('ArrowDown');
        expect(focusRow()?.dataset.index).toBe('31');
    });

    it('typed digits jump to the title; Shift+Down marks through Shift+click', async () => {
        await mountPanel(view);
        await key('c');
        await key('l');
        await key('i');
        await key('p');
        await key(' ');
        await key('4');
        await key('2');
        expect(focusRow()?.dataset.index).toBe('41');
        await key('ArrowDown', { shiftKey: true });
        expect(wrapper.emitted('select')).toEqual([
            [wrapper.props('videos')[41], 'range'],
            [wrapper.props('videos')[42], 'range'],
        ]);
    });
});

it('a list opened by a click does not take the focus', async () => {
    await mountPanel('titles', { focusList: false });
    expect(document.activeElement).not.toBe(list());
});

it("after a click in the list, its keys are the page's again until it is focused by the keyboard", async () => {
    await mountPanel('titles');
    list().dispatchEvent(new Event('pointerdown', { bubbles: true }));
    await key('ArrowDown');
    expect(focusRow()?.dataset.index).toBe('0');
    expect(list().hasAttribute('data-keys')).toBe(false);
    expect(list().classList.contains('ring-shown')).toBe(false);
    list().blur();
    list().focus();
    await key('ArrowDown');
    expect(focusRow()?.dataset.index).toBe('1');
    expect(list().hasAttribute('data-keys')).toBe(true);
});
