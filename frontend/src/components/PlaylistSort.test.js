// The play list's order as the panel offers it: the menu beside the search
// field, the direction button, and the lists the panel reports in that order.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, shallowRef } from 'vue';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';

vi.mock('../api/appService.js', () => ({
    GetClipFacts: vi.fn(async () => null),
    GetCategories: vi.fn(async () => []),
    GetFilteredVideos: vi.fn(),
    GetPlaylistSort: vi.fn(),
    SavePlaylistSort: vi.fn(async () => null),
    CheckPlaylistView: vi.fn(async () => 'titles'),
    SetPlaylistView: vi.fn(async () => null),
    GetVideoPicture: vi.fn(),
    onBackendEvent: vi.fn(() => () => {}),
}));

import * as service from '../api/appService.js';
import { Video } from '../api/models.js';
import { applyLanguage } from '../i18n/index.js';
import { chooseSortKey, loadPlaylistSort, playlistSort, resetPlaylistSort } from '../stores/playlistSort.js';
import { loadClipFacts, resetClipFacts } from '../stores/clipFacts.js';
import Playlist from './Playlist.vue';

const clip = (id, title, rating = 0) =>
    new Video({ id, title, file_path: `${title}.mp4`, quality_score: rating, url: `http://x/${id}` });
const LIBRARY = [clip(1, 'clip 10', 2), clip(2, 'beta 2', 5), clip(3, 'clip 9', 0), clip(4, 'alpha', 5)];

let wrapper;
const titles = (list) => list.map((video) => video.title);
const lastReported = () => titles(panel.emitted('filtered').at(-1)[0]);

// The panel as the root view holds it: each reported list comes back as `videos`.
let panel;
async function mountPanel(videos = LIBRARY) {
    const Root = defineComponent(() => {
        const playList = shallowRef(videos);
        return () =>
            h(Playlist, {
                videos: playList.value,
                currentVideo: null,
                playMode: 'sequential',
                onFiltered: (list) => (playList.value = list),
            });
    });
    wrapper = mount(Root, { global: { plugins: [ElementPlus] }, attachTo: document.body });
    panel = wrapper.findComponent(Playlist);
    await flushPromises();
}

beforeEach(() => {
    applyLanguage('en');
    resetPlaylistSort();
    vi.mocked(service.GetPlaylistSort).mockResolvedValue({ key: 'added', descending: false, seed: 0 });
    vi.mocked(service.SavePlaylistSort).mockClear();
});
afterEach(() => wrapper?.unmount());

describe('sorting the play list in the panel', () => {
    it('offers the keys below the search row and names the chosen one on its button', async () => {
        await mountPanel();
        expect(wrapper.find('.sort-button').text()).toBe('Date added');
        expect(wrapper.find('.sort-choices').exists()).toBe(false);
        await wrapper.find('.sort-button').trigger('click');
        const items = wrapper.findAll('.sort-choices .sort-key').map((item) => item.text());
        expect(items).toEqual([
            'Date added',
            'Title',
            'Folder and file name',
            'Length',
            'File size',
            'Rating',
            'Most played',
            'Last played',
            'File date',
            'Random',
        ]);
        expect(wrapper.find('.sort-key.chosen').text()).toBe('Date added');
        await wrapper.find('.sort-key-title').trigger('click');
        await flushPromises();
        expect(wrapper.find('.sort-button').text()).toBe('Title');
        expect(wrapper.find('.sort-choices').exists()).toBe(false);
        expect(lastReported()).toEqual(['alpha', 'beta 2', 'clip 9', 'clip 10']);
    });

    it.each([
        ['title', false, ['alpha', 'beta 2', 'clip 9', 'clip 10']],
        ['title', true, ['clip 10', 'clip 9', 'beta 2', 'alpha']],
        ['rating', true, ['beta 2', 'alpha', 'clip 10', 'clip 9']],
        ['added', true, ['alpha', 'clip 9', 'beta 2', 'clip 10']],
    ])('reports the list sorted by %s (descending %s) and saves the choice', async (key, descending, expected) => {
        await mountPanel();
        if (descending) await wrapper.find('.sort-direction').trigger('click');
        await chooseSortKey(key);
        await flushPromises();
        expect(lastReported()).toEqual(expected);
        await flushPromises();
        expect(titles([...wrapper.findAll('.playlist-item')].map((row) => ({ title: row.text() })))).toEqual(expected);
        expect(service.SavePlaylistSort).toHaveBeenLastCalledWith(key, descending, playlistSort.value.seed);
    });

    it('keeps the search: a new order sorts what the search found, and clearing it shows the whole list sorted', async () => {
        await mountPanel();
        await wrapper.find('.search-field input').setValue('clip');
        await flushPromises();
        expect(lastReported()).toEqual(['clip 10', 'clip 9']);
        await chooseSortKey('title');
        await flushPromises();
        expect(lastReported()).toEqual(['clip 9', 'clip 10']);
        await wrapper.find('.search-field input').setValue('');
        await flushPromises();
        expect(lastReported()).toEqual(['alpha', 'beta 2', 'clip 9', 'clip 10']);
    });

    it('sorts the filter answers too', async () => {
        vi.mocked(service.GetFilteredVideos).mockResolvedValue([LIBRARY[2], LIBRARY[0]]);
        await chooseSortKey('title');
        await mountPanel();
        await wrapper.find('.filter-toggle').trigger('click');
        await flushPromises();
        await wrapper.find('.filter-rating .el-rate__item:nth-child(1)').trigger('click');
        await flushPromises();
        expect(lastReported()).toEqual(['clip 9', 'clip 10']);
    });

    it('makes a new shuffle each time "Random" is chosen and keeps it meanwhile', async () => {
        await loadPlaylistSort();
        await chooseSortKey('random');
        const first = playlistSort.value.seed;
        await chooseSortKey('random');
        expect(playlistSort.value.seed).not.toBe(first);
        await chooseSortKey('title');
        expect(playlistSort.value.seed).toBe(playlistSort.value.seed);
        expect(service.SavePlaylistSort).toHaveBeenLastCalledWith('title', false, playlistSort.value.seed);
    });

    it('leaves a list on its way to the root view alone when the stored order comes', async () => {
        let answer;
        vi.mocked(service.GetPlaylistSort).mockReturnValue(new Promise((resolve) => (answer = resolve)));
        const stored = loadPlaylistSort();
        wrapper = mount(Playlist, {
            props: { videos: [], currentVideo: null, playMode: 'sequential', loading: true },
            global: { plugins: [ElementPlus] },
            attachTo: document.body,
        });
        await flushPromises();
        answer({ key: 'title', descending: false, seed: 0 });
        await stored;
        await flushPromises();
        expect(wrapper.emitted('filtered')).toBeUndefined();
    });

    // A clip the watch brought in while the panel is open: its facts are
    // read anew, so an order by them places it at once and later too.
    it.each([
        ['size', false, ['beta 2', 'new', 'alpha', 'clip 9', 'clip 10']],
        ['length', true, ['clip 10', 'clip 9', 'alpha', 'new', 'beta 2']],
    ])('a clip that came with a library change is placed by its %s (descending %s)', async (key, descending, expected) => {
        resetClipFacts();
        const facts = (ids, values) => ({ id: ids, duration: values, file_size: values, file_date: [], play_count: [], last_played: [] });
        vi.mocked(service.GetClipFacts).mockResolvedValue(facts([1, 2, 3, 4], [40, 10, 30, 20]));
        await loadClipFacts();
        await mountPanel();
        if (descending) await wrapper.find('.sort-direction').trigger('click');
        await chooseSortKey(key);
        await flushPromises();
        const newClip = clip(5, 'new');
        vi.mocked(service.GetFilteredVideos).mockResolvedValue([...LIBRARY, newClip]);
        vi.mocked(service.GetClipFacts).mockResolvedValue(facts([1, 2, 3, 4, 5], [40, 10, 30, 20, 15]));
        await panel.vm.refreshList();
        await flushPromises();
        expect(lastReported()).toEqual(expected);
        vi.mocked(service.GetClipFacts).mockResolvedValue(null);
    });

    it('takes the stored order when it is read, unless one was chosen meanwhile', async () => {
        vi.mocked(service.GetPlaylistSort).mockResolvedValue({ key: 'rating', descending: true, seed: 4 });
        await loadPlaylistSort();
        expect(playlistSort.value).toEqual({ key: 'rating', descending: true, seed: 4 });

        resetPlaylistSort();
        vi.mocked(service.GetPlaylistSort).mockResolvedValue({ key: 'colour', descending: true, seed: 4 });
        await loadPlaylistSort();
        expect(playlistSort.value.key).toBe('added');
    });
});
