// Saved views in the panel: saving the filter, search and sort under a name,
// choosing one (the panel and the reported list become the view's), and a
// view that names a tag deleted since.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, shallowRef } from 'vue';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';

vi.mock('../api/appService.js', () => ({
    GetCategories: vi.fn(),
    GetFilteredVideos: vi.fn(),
    GetFilteredVideosByPlays: vi.fn(),
    GetPlaylistSort: vi.fn(async () => ({ key: 'added', descending: false, seed: 0 })),
    SavePlaylistSort: vi.fn(async () => null),
    CheckPlaylistView: vi.fn(async () => 'titles'),
    SetPlaylistView: vi.fn(async () => null),
    GetVideoPicture: vi.fn(),
    GetSavedViews: vi.fn(),
    SaveView: vi.fn(),
    RenameView: vi.fn(async () => null),
    DeleteView: vi.fn(async () => null),
    ReorderViews: vi.fn(async () => null),
    onBackendEvent: vi.fn(() => () => {}),
}));

import * as service from '../api/appService.js';
import { Video } from '../api/models.js';
import { applyLanguage } from '../i18n/index.js';
import { playlistSort, resetPlaylistSort } from '../stores/playlistSort.js';
import { resetSavedViews } from '../stores/savedViews.js';
import Playlist from './Playlist.vue';

const clip = (id, title) => new Video({ id, title, file_path: `${title}.mp4`, url: `http://x/${id}` });
const LIBRARY = [clip(1, 'sea 10'), clip(2, 'hill'), clip(3, 'sea 9'), clip(4, 'sea 2')];
const CATEGORIES = [
    {
        id: 1,
        name: 'Place',
        tags: [
            { id: 10, name: 'Beach' },
            { id: 11, name: 'City' },
        ],
    },
    { id: 2, name: 'Mood', tags: [{ id: 20, name: 'Calm' }] },
];

let wrapper;
let panel;
const titles = (list) => list.map((video) => video.title);
const lastReported = () => titles(panel.emitted('filtered').at(-1)[0]);
const rowTitles = () => wrapper.findAll('.playlist-item').map((row) => row.text());

async function mountPanel() {
    const Root = defineComponent(() => {
        const playList = shallowRef(LIBRARY);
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

const record = (id, name, filter, search, sort) => ({
    id,
    name,
    filter_json: JSON.stringify(filter),
    search,
    sort_json: JSON.stringify(sort),
    position: id,
});

beforeEach(() => {
    applyLanguage('en');
    resetPlaylistSort();
    resetSavedViews();
    vi.clearAllMocks();
    vi.mocked(service.GetCategories).mockResolvedValue(CATEGORIES);
    vi.mocked(service.GetSavedViews).mockResolvedValue([]);
    vi.mocked(service.GetFilteredVideos).mockResolvedValue([LIBRARY[0], LIBRARY[2], LIBRARY[3]]);
    vi.mocked(service.SaveView).mockImplementation(async (name, filterJson, search, sortJson) =>
        record(7, name, JSON.parse(filterJson), search, JSON.parse(sortJson)),
    );
});
afterEach(() => {
    wrapper?.unmount();
    document.querySelectorAll('.el-message, .el-overlay').forEach((node) => node.remove());
});

async function openViews() {
    await wrapper.find('.views-toggle').trigger('click');
    await flushPromises();
}

describe('saved views in the panel', () => {
    it('saves the filter, search and sort as they stand under the trimmed name', async () => {
        await mountPanel();
        await wrapper.find('.filter-toggle').trigger('click');
        await flushPromises();
        await wrapper
            .findAll('.filter-chip')
            .find((chip) => chip.text() === 'Beach')
            .trigger('click');
        await wrapper.find('.search-field input').setValue('sea');
        await wrapper.find('.sort-button').trigger('click');
        await wrapper.find('.sort-key-title').trigger('click');
        await flushPromises();
        await openViews();
        expect(wrapper.find('.no-views').text()).toBe('No saved views');
        expect(wrapper.find('.save-view').text()).toBe('Save view');
        await wrapper.find('.view-name-field input').setValue('  Seaside ');
        await wrapper.find('.save-view').trigger('click');
        await flushPromises();

        expect(service.SaveView).toHaveBeenCalledTimes(1);
        const [name, filterJson, search, sortJson] = vi.mocked(service.SaveView).mock.calls[0];
        expect([name, search]).toEqual(['Seaside', 'sea']);
        expect(JSON.parse(filterJson)).toEqual({
            tags: [{ category_id: 1, tag_ids: [10] }],
            minRating: 0,
            maxRating: 0,
            unrated: false,
            noTags: false,
            longerThan: 0,
            shorterThan: 0,
            withoutTagIds: [],
            played: '',
            tag_names: { 10: 'Beach' },
        });
        expect(JSON.parse(sortJson)).toEqual({ key: 'title', descending: false, seed: 0 });
        expect(wrapper.findAll('.saved-view .view-name').map((item) => item.text())).toEqual(['Seaside']);
        expect(wrapper.find('.view-key').text()).toBe('Alt+1');
        expect(wrapper.find('.view-term').text()).toBe('Beach');
        expect(document.body.textContent).toContain('View "Seaside" saved');
    });

    it('refuses an empty name with a message and saves nothing', async () => {
        await mountPanel();
        await openViews();
        await wrapper.find('.view-name-field input').setValue('   ');
        await wrapper.find('.save-view').trigger('click');
        await flushPromises();
        expect(service.SaveView).not.toHaveBeenCalled();
        expect(document.body.textContent).toContain('Please enter a name for the view');
    });

    it('choosing a view sets the filter, search and sort, and reports its list', async () => {
        vi.mocked(service.GetSavedViews).mockResolvedValue([
            record(
                3,
                'Calm seas',
                {
                    tags: [
                        { category_id: 2, tag_ids: [20] },
                        { category_id: 1, tag_ids: [10] },
                    ],
                    minRating: 2,
                },
                'sea',
                {
                    key: 'title',
                    descending: true,
                    seed: 0,
                },
            ),
        ]);
        await mountPanel();
        await openViews();
        await wrapper.find('.saved-view .view-name').trigger('click');
        await flushPromises();

        expect(service.GetFilteredVideos).toHaveBeenLastCalledWith(
            [
                { category_id: 1, tag_ids: [10] },
                { category_id: 2, tag_ids: [20] },
            ],
            2,
        );
        expect(lastReported()).toEqual(['sea 10', 'sea 9', 'sea 2']);
        expect(rowTitles()).toEqual(['sea 10', 'sea 9', 'sea 2']);
        // Only the view's list was reported: nothing in between.
        expect(panel.emitted('filtered')).toHaveLength(1);
        expect(wrapper.find('.search-field input').element.value).toBe('sea');
        expect(playlistSort.value).toMatchObject({ key: 'title', descending: true });
        expect(service.SavePlaylistSort).toHaveBeenLastCalledWith('title', true, 0);
        await wrapper.find('.filter-toggle').trigger('click');
        await flushPromises();
        expect(wrapper.findAll('.filter-chip.selected').map((chip) => chip.text())).toEqual(['Beach', 'Calm']);
        expect(wrapper.find('.filter-rating').exists()).toBe(true);
    });

    it('strikes through a deleted tag, leaves it out of the filter and says so', async () => {
        vi.mocked(service.GetSavedViews).mockResolvedValue([
            record(
                5,
                'Harbour trip',
                {
                    tags: [{ category_id: 1, tag_ids: [10, 12] }],
                    minRating: 0,
                    tag_names: { 10: 'Beach', 12: 'Harbour' },
                },
                '',
                { key: 'added', descending: false, seed: 0 },
            ),
        ]);
        await mountPanel();
        await openViews();
        const chips = wrapper.findAll('.view-term');
        expect(chips.map((chip) => [chip.text(), chip.classes('gone')])).toEqual([
            ['Beach', false],
            ['Harbour', true],
        ]);
        expect(chips[1].attributes('title')).toBe('This tag was deleted');

        await panel.vm.chooseView((await import('../stores/savedViews.js')).savedViews.value[0]);
        await flushPromises();
        expect(service.GetFilteredVideos).toHaveBeenLastCalledWith([{ category_id: 1, tag_ids: [10] }], 0);
        expect(document.body.textContent).toContain('View "Harbour trip" names deleted tags; they are ignored');
    });

    it('renames a view, and refuses the name of another', async () => {
        vi.mocked(service.GetSavedViews).mockResolvedValue([
            record(1, 'One', {}, '', {}),
            record(2, 'Two', {}, '', {}),
        ]);
        await mountPanel();
        await openViews();
        await wrapper.findAll('.view-rename')[0].trigger('click');
        await wrapper.find('.view-rename-field input').setValue('Two');
        await wrapper.find('.view-rename-field input').trigger('keyup', { key: 'Enter' });
        await flushPromises();
        expect(service.RenameView).not.toHaveBeenCalled();
        expect(document.body.textContent).toContain('A view named "Two" already exists');
        await wrapper.find('.view-rename-field input').setValue(' Uno ');
        await wrapper.find('.view-rename-field input').trigger('keyup', { key: 'Enter' });
        await flushPromises();
        expect(service.RenameView).toHaveBeenCalledWith(1, 'Uno');
        expect(wrapper.findAll('.saved-view .view-name').map((item) => item.text())).toEqual(['Uno', 'Two']);
    });
});

describe('a saved view that cannot be read', () => {
    it.each([
        ['a term that is null', { tags: [null] }],
        ['tag ids that are a number', { tags: [{ category_id: 1, tag_ids: 10 }] }],
        ['tags to leave out that are no list', { withoutTagIds: 20 }],
    ])('with %s is shown as broken and never chosen; the other views work', async (_name, filter) => {
        vi.mocked(service.GetSavedViews).mockResolvedValue([
            record(1, 'Beaches', { tags: [{ category_id: 1, tag_ids: [10] }] }, '', {}),
            record(2, 'Bad', filter, '', {}),
            record(3, 'Calm', { tags: [{ category_id: 2, tag_ids: [20] }] }, '', {}),
        ]);
        await mountPanel();
        await openViews();
        expect(wrapper.findAll('.saved-view .view-name').map((item) => item.text())).toEqual([
            'Beaches',
            'Bad',
            'Calm',
        ]);
        expect(wrapper.findAll('.view-key').map((key) => key.text())).toEqual(['Alt+1', 'Alt+2', 'Alt+3']);
        const bad = wrapper.find('.saved-view[data-view-id="2"]');
        expect(bad.find('.broken-mark').text()).toBe('Broken');
        expect(wrapper.find('.saved-view[data-view-id="3"] .view-term').text()).toBe('Calm');

        await bad.find('.view-name').trigger('click');
        await flushPromises();
        expect(service.GetFilteredVideos).not.toHaveBeenCalled();
        expect(document.body.textContent).toContain('View "Bad" is broken: its filter cannot be read');

        await wrapper.find('.saved-view[data-view-id="3"] .view-name').trigger('click');
        await flushPromises();
        expect(service.GetFilteredVideos).toHaveBeenLastCalledWith([{ category_id: 2, tag_ids: [20] }], 0);
    });
});

describe('a long list of saved views', () => {
    it('opens with its first rows drawn, not all 2,000, and draws more as it is scrolled', async () => {
        const many = Array.from({ length: 2000 }, (_, i) =>
            record(i + 1, `View ${i + 1}`, { tags: [{ category_id: 1, tag_ids: [10] }] }, '', {}),
        );
        vi.mocked(service.GetSavedViews).mockResolvedValue(many);
        await mountPanel();
        await openViews();
        const drawn = () => wrapper.findAll('.saved-view').length;
        const first = drawn();
        expect(first).toBeGreaterThan(9);
        expect(first).toBeLessThan(500);
        expect(wrapper.find('.saved-view .view-name').text()).toBe('View 1');
        await wrapper.find('.saved-views').trigger('scroll');
        await flushPromises();
        expect(drawn()).toBeGreaterThan(first);
    });
});
