import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';

vi.mock('../api/appService.js', () => ({
    GetClipFacts: vi.fn(async () => null),
    GetCategories: vi.fn(),
    GetFilteredVideos: vi.fn(),
    GetPlaylistSort: vi.fn(async () => ({ key: 'added', descending: false, seed: 0 })),
    SavePlaylistSort: vi.fn(),
    GetFilteredVideosByPlays: vi.fn(),
    CheckPlaylistView: vi.fn(async () => 'titles'),
    SetPlaylistView: vi.fn(async () => null),
    GetVideoPicture: vi.fn(),
    onBackendEvent: vi.fn(() => () => {}),
}));

import * as service from '../api/appService.js';
import { Category, Video } from '../api/models.js';
import { applyLanguage } from '../i18n/index.js';
import { SearchIndex } from '../playlist/titleSearch.js';
import Playlist from './Playlist.vue';

// Two categories share the tag 7 ("Blue"); category 9 offers no tags.
const CATEGORIES = [
    {
        id: 5,
        name: 'Mood',
        tags: [
            { id: 7, name: 'Blue' },
            { id: 3, name: 'Calm' },
        ],
    },
    {
        id: 2,
        name: 'Colour',
        tags: [
            { id: 12, name: 'Red' },
            { id: 7, name: 'Blue' },
        ],
    },
    { id: 9, name: 'Empty', tags: [] },
].map((source) => Category.createFrom(source));

const clip = (id, title = `clip ${id}`) => new Video({ id, title, url: `http://127.0.0.1:19790/video/${id}.mp4` });
const LIBRARY = [clip(1), clip(2), clip(3)];

let wrapper;
let filterCalls;

function backEnd({ categories = CATEGORIES, categoriesFail = null } = {}) {
    filterCalls = [];
    vi.mocked(service.GetCategories).mockImplementation(async () => {
        if (categoriesFail) {
            throw categoriesFail;
        }
        return categories;
    });
    vi.mocked(service.GetFilteredVideos).mockImplementation(async (terms, minRating) => {
        filterCalls.push([terms, minRating]);
        return [clip(2)];
    });
    vi.mocked(service.GetFilteredVideosByPlays).mockImplementation(async (terms, minRating, played) => {
        filterCalls.push([terms, minRating, played]);
        return [clip(3)];
    });
}

async function mountPanel(props = {}) {
    wrapper = mount(Playlist, {
        props: { videos: LIBRARY, currentVideo: null, playMode: 'sequential', ...props },
        global: { plugins: [ElementPlus] },
        attachTo: document.body,
    });
    await flushPromises();
}

const find = (selector) => wrapper.element.querySelector(selector);
const chip = (categoryName, tagName) =>
    [
        ...[...wrapper.element.querySelectorAll('.filter-category')]
            .find((block) => block.querySelector('.filter-category-name').textContent.trim() === categoryName)
            .querySelectorAll('.filter-chip'),
    ].find((element) => element.textContent.trim() === tagName);
const selectedChips = () =>
    [...wrapper.element.querySelectorAll('.filter-category')].flatMap((block) =>
        [...block.querySelectorAll('.filter-chip.selected')].map(
            (element) =>
                `${block.querySelector('.filter-category-name').textContent.trim()}/${element.textContent.trim()}`,
        ),
    );
const star = (k) => wrapper.element.querySelectorAll('.rating-stars .el-rate__item')[k - 1];
const clearDisabled = () => find('.clear-filter').disabled;

async function openFilter() {
    find('.filter-toggle').click();
    await flushPromises();
}

async function clickOn(element) {
    element.click();
    await flushPromises();
}

beforeEach(() => {
    vi.clearAllMocks();
    applyLanguage('en');
    vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
    wrapper?.unmount();
    document.body.innerHTML = '';
    vi.restoreAllMocks();
});

describe('filter terms sent to the service', () => {
    // Each step is [category, tag] of a chip click, or a star number.
    const cases = [
        ['one chip', [['Mood', 'Calm']], [[{ category_id: 5, tag_ids: [3] }], 0]],
        [
            'categories ascending by id and tags ascending, whatever the click order',
            [
                ['Mood', 'Blue'],
                ['Colour', 'Red'],
                ['Mood', 'Calm'],
            ],
            [
                [
                    { category_id: 2, tag_ids: [12] },
                    { category_id: 5, tag_ids: [3, 7] },
                ],
                0,
            ],
        ],
        [
            'a tag in two categories is selected in each on its own',
            [
                ['Colour', 'Blue'],
                ['Mood', 'Blue'],
            ],
            [
                [
                    { category_id: 2, tag_ids: [7] },
                    { category_id: 5, tag_ids: [7] },
                ],
                0,
            ],
        ],
        [
            'a category whose tags were all unselected sends no term',
            [
                ['Colour', 'Red'],
                ['Mood', 'Blue'],
                ['Colour', 'Red'],
            ],
            [[{ category_id: 5, tag_ids: [7] }], 0],
        ],
        [
            'unselecting the last tag asks again with no terms',
            [
                ['Mood', 'Calm'],
                ['Mood', 'Calm'],
            ],
            [[], 0],
        ],
        ['stars alone', [3], [[], 3]],
        ['stars with a tag', [['Mood', 'Calm'], 4], [[{ category_id: 5, tag_ids: [3] }], 4]],
        ['the star of the current rating clears it', [['Mood', 'Calm'], 2, 2], [[{ category_id: 5, tag_ids: [3] }], 0]],
    ];

    it.each(cases)('%s', async (_name, steps, lastCall) => {
        backEnd();
        await mountPanel();
        await openFilter();
        for (const step of steps) {
            await clickOn(typeof step === 'number' ? star(step) : chip(...step));
        }
        expect(filterCalls).toHaveLength(steps.length);
        expect(filterCalls.at(-1)).toEqual(lastCall);
        expect(wrapper.emitted('filtered')).toHaveLength(steps.length);
        expect(find('.filter-section')).not.toBeNull();
    });

    it('combines "Not played yet" and "Played" with tags and rating, one of them at a time', async () => {
        backEnd();
        await mountPanel();
        await openFilter();
        const played = (term) => find(`.played-chip[data-term="${term}"]`);
        expect([played('not_played'), played('played')].map((element) => element.textContent.trim())).toEqual([
            'Not played yet',
            'Played',
        ]);
        const calm = [{ category_id: 5, tag_ids: [3] }];
        const steps = [
            [() => played('not_played'), [[], 0, 'not_played']],
            [() => chip('Mood', 'Calm'), [calm, 0, 'not_played']],
            [() => star(2), [calm, 2, 'not_played']],
            [() => played('played'), [calm, 2, 'played']],
            [() => played('played'), [calm, 2]],
        ];
        for (const [target, call] of steps) {
            await clickOn(target());
            expect(filterCalls.at(-1)).toEqual(call);
            expect(find('.filter-section')).not.toBeNull();
        }
        await clickOn(played('not_played'));
        expect(find('.played-chip.selected').dataset.term).toBe('not_played');
        expect(clearDisabled()).toBe(false);
        await clickOn(find('.clear-filter'));
        expect(filterCalls.at(-1)).toEqual([[], 0]);
        expect(find('.played-chip.selected')).toBeNull();
        expect(clearDisabled()).toBe(true);
        expect(
            wrapper
                .emitted('filtered')
                .at(-1)[0]
                .map((video) => video.id),
        ).toEqual([2]);
    });

    it('marks a shared tag only in the category where it was picked', async () => {
        backEnd();
        await mountPanel();
        await openFilter();
        await clickOn(chip('Colour', 'Blue'));
        expect(selectedChips()).toEqual(['Colour/Blue']);
    });

    it('reports the answer as the filtered list, and an empty list for none', async () => {
        backEnd();
        vi.mocked(service.GetFilteredVideos)
            .mockResolvedValueOnce([clip(3)])
            .mockResolvedValueOnce(null);
        await mountPanel();
        await openFilter();
        await clickOn(chip('Mood', 'Calm'));
        await clickOn(chip('Mood', 'Blue'));
        expect(wrapper.emitted('filtered').map(([list]) => list.map((video) => video.id))).toEqual([[3], []]);
    });

    it('logs a failed filter and reports nothing', async () => {
        backEnd();
        const failure = new Error('database is locked');
        vi.mocked(service.GetFilteredVideos).mockRejectedValue(failure);
        await mountPanel();
        await openFilter();
        await clickOn(chip('Mood', 'Calm'));
        expect(wrapper.emitted('filtered')).toBeUndefined();
        expect(console.error).toHaveBeenCalledWith('Failed to filter videos:', failure);
    });

    it('lets the answer to the latest request stand when answers come back out of order', async () => {
        backEnd();
        const pending = [];
        vi.mocked(service.GetFilteredVideos).mockImplementation(() => new Promise((resolve) => pending.push(resolve)));
        await mountPanel();
        await openFilter();
        await clickOn(chip('Mood', 'Calm'));
        await clickOn(chip('Colour', 'Red'));
        pending[1]([clip(1)]);
        await flushPromises();
        pending[0]([clip(2), clip(3)]);
        await flushPromises();
        expect(wrapper.emitted('filtered').map(([list]) => list.map((video) => video.id))).toEqual([[1]]);
    });
});

describe('clear button', () => {
    const cases = [
        ['nothing chosen', [], true],
        ['a tag chosen', [['Mood', 'Calm']], false],
        ['a rating chosen', [2], false],
        [
            'a tag chosen and unchosen again',
            [
                ['Mood', 'Calm'],
                ['Mood', 'Calm'],
            ],
            true,
        ],
        ['a rating set and cleared by its own star', [2, 2], true],
    ];

    it.each(cases)('is disabled: %s', async (_name, steps, disabled) => {
        backEnd();
        await mountPanel();
        await openFilter();
        for (const step of steps) {
            await clickOn(typeof step === 'number' ? star(step) : chip(...step));
        }
        expect(clearDisabled()).toBe(disabled);
    });

    it('drops every selection and the rating, asks for everything, and keeps the section open', async () => {
        backEnd();
        await mountPanel();
        await openFilter();
        await clickOn(chip('Mood', 'Calm'));
        await clickOn(chip('Colour', 'Blue'));
        await clickOn(star(4));
        const litStars = () => wrapper.element.querySelectorAll('.rating-stars .el-rate__icon.is-active').length;
        expect(litStars()).toBe(4);
        await clickOn(find('.clear-filter'));
        expect(filterCalls.at(-1)).toEqual([[], 0]);
        expect(selectedChips()).toEqual([]);
        expect(litStars()).toBe(0);
        expect(clearDisabled()).toBe(true);
        expect(find('.filter-section')).not.toBeNull();
    });
});

describe('filter section', () => {
    // Where the click lands once the section is open, and whether it stays open.
    const cases = [
        ['the section title', false, () => find('.filter-title')],
        ['a category name', false, () => find('.filter-category-name')],
        ['empty space in the section', false, () => find('.filter-section')],
        ['the no-tags note', false, () => find('.filter-no-tags')],
        ['a chip', true, () => chip('Mood', 'Calm')],
        ['the rating label', true, () => find('.rating-label')],
        ['a star', true, () => star(1)],
        ['the clear button', true, () => find('.clear-filter')],
        ['the disabled clear button', true, () => find('.clear-holder')],
        ['the filter button', false, () => find('.filter-toggle')],
    ];

    it.each(cases)('a click on %s: stays open = %s', async (_name, staysOpen, target) => {
        backEnd();
        await mountPanel();
        await openFilter();
        await clickOn(target());
        expect(find('.filter-section') !== null).toBe(staysOpen);
    });

    it('shows each category with its tags in order, and the no-tags note for one without', async () => {
        backEnd();
        await mountPanel();
        await openFilter();
        const blocks = [...wrapper.element.querySelectorAll('.filter-category')].map((block) => [
            block.querySelector('.filter-category-name').textContent.trim(),
            [...block.querySelectorAll('.filter-chip')].map((element) => element.textContent.trim()),
            block.querySelector('.filter-no-tags')?.textContent.trim() ?? null,
        ]);
        expect(blocks).toEqual([
            ['Mood', ['Blue', 'Calm'], null],
            ['Colour', ['Red', 'Blue'], null],
            ['Empty', [], 'No Tags'],
        ]);
    });

    const loads = [
        ['loads once at creation when the answer has categories', null, CATEGORIES, 1],
        ['loads again on opening after an empty answer', null, [], 2],
        ['loads again on opening after a failed load', new Error('bridge down'), CATEGORIES, 2],
    ];

    it.each(loads)('%s', async (_name, failure, categories, expectedLoads) => {
        backEnd({ categories, categoriesFail: failure });
        await mountPanel();
        if (failure) {
            expect(console.error).toHaveBeenCalledWith('Failed to fetch categories:', failure);
        }
        await openFilter();
        expect(service.GetCategories).toHaveBeenCalledTimes(expectedLoads);
    });

    it('a new opening starts with no selection and rating 0', async () => {
        backEnd();
        await mountPanel();
        await openFilter();
        await clickOn(chip('Mood', 'Calm'));
        wrapper.unmount();
        await mountPanel();
        await openFilter();
        expect(selectedChips()).toEqual([]);
        expect(clearDisabled()).toBe(true);
    });
});

describe('header and list', () => {
    const modes = [
        ['sequential', '.mode-sequential', 'sequential'],
        ['random', '.mode-random', 'random'],
    ];

    it.each(modes)('marks the %s button and reports its own mode on a click', async (mode, selector, emitted) => {
        backEnd();
        await mountPanel({ playMode: mode });
        expect([...wrapper.element.querySelectorAll('.mode-button.active')]).toEqual([find(selector)]);
        await clickOn(find(selector === '.mode-random' ? '.mode-sequential' : '.mode-random'));
        await clickOn(find(selector));
        expect(wrapper.emitted('play-mode-change').at(-1)).toEqual([emitted]);
    });

    it('shows one row per record with its title, the current one marked', async () => {
        backEnd();
        const long = clip(4, 'a'.repeat(120));
        await mountPanel({ videos: [...LIBRARY, long], currentVideo: LIBRARY[1] });
        const rows = [...wrapper.element.querySelectorAll('.playlist-item')];
        expect(rows.map((row) => row.textContent.trim())).toEqual(['clip 1', 'clip 2', 'clip 3', long.title]);
        expect(rows.map((row) => row.classList.contains('active'))).toEqual([false, true, false, false]);
    });

    it('marks by id, so a record from a newer list of the same clip is current too', async () => {
        backEnd();
        await mountPanel({ currentVideo: clip(3) });
        expect(find('.playlist-item.active').textContent.trim()).toBe('clip 3');
    });

    it('marks no row when the current clip is not in the list', async () => {
        backEnd();
        await mountPanel({ currentVideo: clip(99) });
        expect(find('.playlist-item.active')).toBeNull();
    });

    it('emits play-video with the clicked record and stays open', async () => {
        backEnd();
        await mountPanel();
        await clickOn(wrapper.element.querySelectorAll('.playlist-item')[2]);
        expect(wrapper.emitted('play-video')).toEqual([[LIBRARY[2]]]);
        expect(wrapper.emitted('close')).toBeUndefined();
    });

    it('shows the empty text for an empty list', async () => {
        backEnd();
        await mountPanel({ videos: [] });
        expect(find('.playlist-empty').textContent.trim()).toBe('No videos');
        expect(wrapper.element.querySelectorAll('.playlist-item')).toHaveLength(0);
    });

    it('draws only the rows near the view of a long list', async () => {
        backEnd();
        const many = Array.from({ length: 20000 }, (_, index) => clip(index + 1));
        await mountPanel({ videos: many });
        const drawn = wrapper.element.querySelectorAll('.playlist-item').length;
        expect(drawn).toBeGreaterThan(10);
        expect(drawn).toBeLessThan(100);
        expect(find('.playlist-item').textContent.trim()).toBe('clip 1');
    });

    it('emits close from the close button', async () => {
        backEnd();
        await mountPanel();
        await clickOn(find('.close-button'));
        expect(wrapper.emitted('close')).toHaveLength(1);
    });
});

describe('search', () => {
    const titled = (id, title, path) =>
        new Video({ id, title, file_path: path, url: `http://127.0.0.1:19790/video/${id}` });
    const SHELF = [
        titled(1, 'Beach at Dawn', 'summer/beach.mp4'),
        titled(2, 'Straße', 'berlin/strasse.mkv'),
        titled(3, '东京夜景', '旅行/tokyo.mp4'),
        titled(4, 'Night Beach', 'summer/night.webm'),
    ];
    const BEACH_TAGGED = [SHELF[0], SHELF[1], SHELF[3]];
    let reported;

    // Plays the root view: every reported list comes back as `videos`.
    async function mountSearch(videos = SHELF) {
        reported = [];
        vi.mocked(service.GetCategories).mockResolvedValue(CATEGORIES);
        vi.mocked(service.GetFilteredVideos).mockResolvedValue(BEACH_TAGGED);
        wrapper = mount(Playlist, {
            props: {
                videos,
                currentVideo: null,
                playMode: 'sequential',
                onFiltered: (list) => {
                    reported.push(list);
                    wrapper.setProps({ videos: list });
                },
            },
            global: { plugins: [ElementPlus] },
            attachTo: document.body,
        });
        await flushPromises();
    }

    async function type(text) {
        const input = find('.search-field input');
        input.value = text;
        input.dispatchEvent(new Event('input'));
        await flushPromises();
    }

    const shownTitles = () =>
        [...wrapper.element.querySelectorAll('.playlist-item')].map((row) => row.textContent.trim());
    const shownIds = () => wrapper.props('videos').map((video) => video.id);

    it.each([
        ['title, any case', 'BEACH', [1, 4]],
        ['path', 'summer/', [1, 4]],
        ['ß against ss in the path and title', 'STRASSE', [2]],
        ['CJK title', '夜景', [3]],
        ['CJK path', '旅行', [3]],
        ['nothing', 'zebra', []],
    ])('narrows the play list by %s', async (_case, text, expected) => {
        await mountSearch();
        await type(text);
        expect(shownIds()).toEqual(expected);
        expect(shownTitles()).toEqual(SHELF.filter((video) => expected.includes(video.id)).map((video) => video.title));
        if (!expected.length) expect(find('.playlist-empty').textContent).toBe('No videos');
    });

    it('combines with the filter, whichever comes first, and clearing brings back the list of the filter', async () => {
        await mountSearch();
        await type('beach');
        expect(shownIds()).toEqual([1, 4]);
        await openFilter();
        await clickOn(chip('Mood', 'Calm'));
        // The filter answers 1, 2 and 4; the search keeps its two.
        expect(shownIds()).toEqual([1, 4]);
        await type('dawn');
        expect(shownIds()).toEqual([1]);
        await type('');
        expect(wrapper.props('videos')).toBe(BEACH_TAGGED);
        await clickOn(find('.clear-filter'));
        expect(shownIds()).toEqual([1, 2, 4]);
    });

    it('a clear mark empties the field and restores the list', async () => {
        await mountSearch();
        await type('night');
        expect(shownIds()).toEqual([4]);
        wrapper.findComponent({ name: 'ElInput' }).vm.clear();
        await flushPromises();
        expect(wrapper.props('videos')).toBe(SHELF);
    });

    it('a list the root view reloads while a search is under way is narrowed at once', async () => {
        await mountSearch();
        await type('beach');
        const reloaded = [...SHELF, titled(5, 'Beach Party', 'party.mp4')];
        await wrapper.setProps({ videos: reloaded });
        await flushPromises();
        expect(shownIds()).toEqual([1, 4, 5]);
        await type('');
        expect(wrapper.props('videos')).toBe(reloaded);
    });

    it('a change of the library asks the filter again, keeps the search and stays where it is scrolled', async () => {
        const many = Array.from({ length: 300 }, (_, index) => titled(index + 1, `Beach ${index + 1}`, `b/${index + 1}.mp4`));
        await mountSearch(many);
        await wrapper.setProps({ currentVideo: many[250] });
        await openFilter();
        vi.mocked(service.GetFilteredVideos).mockResolvedValue(many);
        await clickOn(chip('Mood', 'Calm'));
        await type('beach');
        const list = find('.playlist-items');
        list.scrollTop = 123;
        list.dispatchEvent(new Event('scroll'));
        await flushPromises();

        // Clip 2 is gone, clip 301 came; the filter's terms are asked again.
        const changed = [many[0], ...many.slice(2), titled(301, 'Beach New', 'b/301.mp4')];
        vi.mocked(service.GetFilteredVideos).mockResolvedValue(changed);
        const askedBefore = vi.mocked(service.GetFilteredVideos).mock.calls.length;
        await wrapper.vm.refreshList();
        await flushPromises();
        const calls = vi.mocked(service.GetFilteredVideos).mock.calls;
        expect(calls).toHaveLength(askedBefore + 1);
        expect(calls.at(-1)).toEqual(calls.at(-2));
        expect(shownIds()).toEqual(changed.map((video) => video.id));
        expect(find('.search-field input').value).toBe('beach');
        expect(list.scrollTop).toBe(123);
    });

    // The root view takes rows out of the shown list (the Trash) and puts
    // them back (its Undo): the search goes on over the whole list, less
    // what left it.
    it.each([
        ['a row trashed stays gone and the rest comes back', false, [2, 3, 4]],
        ['the undo of the Trash brings the row back', true, [1, 2, 3, 4]],
    ])('searched list cleared after the Trash: %s', async (_name, undo, cleared) => {
        await mountSearch();
        await type('beach');
        const searched = wrapper.props('videos');
        expect(shownIds()).toEqual([1, 4]);
        await wrapper.setProps({ videos: [SHELF[3]] });
        await flushPromises();
        expect(shownIds()).toEqual([4]);
        if (undo) {
            await wrapper.setProps({ videos: searched });
            await flushPromises();
            expect(shownIds()).toEqual([1, 4]);
        }
        await type('');
        expect(shownIds()).toEqual(cleared);
        await type('night');
        expect(shownIds()).toEqual([4]);
    });

    it('folds a reloaded list for the search only once the frame that draws it has begun', async () => {
        await mountSearch();
        const fold = vi.spyOn(SearchIndex.prototype, 'prepareSome');
        const reloaded = Array.from({ length: 3000 }, (_, i) => titled(i + 1, `clip ${i + 1}`, `c${i + 1}.mp4`));
        await wrapper.setProps({ videos: reloaded });
        await new Promise((resolve) => setTimeout(resolve, 0));
        expect(fold).not.toHaveBeenCalled();
        await new Promise((resolve) => requestAnimationFrame(resolve));
        await vi.waitFor(() => expect(fold).toHaveBeenCalled());
        await type('clip 2999');
        expect(shownIds()).toEqual([2999]);
    });

    it('an empty field reports nothing at opening', async () => {
        await mountSearch();
        await type('   ');
        expect(reported).toEqual([]);
    });

    it.each([
        ['en', 'Search titles and paths'],
        ['zh-CN', '搜索标题或路径'],
    ])('the placeholder is in the current language (%s)', async (language, placeholder) => {
        applyLanguage(language);
        await mountSearch();
        expect(find('.search-field input').getAttribute('placeholder')).toBe(placeholder);
    });
});
