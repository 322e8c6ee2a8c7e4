// The filter's further terms in the panel: set in the filter section, each
// shown as a chip below the search row that one click removes, combined with
// the tags, the minimum rating and the played term in one request.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';

vi.mock('../api/appService.js', () => ({
    GetClipFacts: vi.fn(async () => null),
    GetCategories: vi.fn(),
    GetFilteredVideos: vi.fn(),
    GetFilteredVideosByPlays: vi.fn(),
    GetVideosMatching: vi.fn(),
    GetPlaylistSort: vi.fn(async () => ({ key: 'added', descending: false, seed: 0 })),
    SavePlaylistSort: vi.fn(),
    CheckPlaylistView: vi.fn(async () => 'titles'),
    SetPlaylistView: vi.fn(async () => null),
    GetVideoPicture: vi.fn(),
    onBackendEvent: vi.fn(() => () => {}),
}));

import * as service from '../api/appService.js';
import { Category, Video } from '../api/models.js';
import { applyLanguage } from '../i18n/index.js';
import Playlist from './Playlist.vue';
import FurtherTerms from './FurtherTerms.vue';

const CATEGORIES = [
    {
        id: 5,
        name: 'Mood',
        tags: [
            { id: 3, name: 'Calm' },
            { id: 7, name: 'Blue' },
        ],
    },
    {
        id: 2,
        name: 'Colour',
        tags: [
            { id: 7, name: 'Blue' },
            { id: 12, name: 'Red' },
        ],
    },
].map((source) => Category.createFrom(source));
const clip = (id) => new Video({ id, title: `clip ${id}`, url: `http://127.0.0.1:19790/video/${id}.mp4` });

let wrapper;
let requests;
const NOTHING_FURTHER = {
    max_rating: 0,
    unrated: false,
    no_tags: false,
    longer_than: 0,
    shorter_than: 0,
    without_tag_ids: [],
};

beforeEach(() => {
    vi.clearAllMocks();
    applyLanguage('en');
    requests = [];
    vi.mocked(service.GetCategories).mockResolvedValue(CATEGORIES);
    vi.mocked(service.GetFilteredVideos).mockImplementation(async (...args) => {
        requests.push(['GetFilteredVideos', ...args]);
        return [clip(1)];
    });
    vi.mocked(service.GetFilteredVideosByPlays).mockImplementation(async (...args) => {
        requests.push(['GetFilteredVideosByPlays', ...args]);
        return [clip(2)];
    });
    vi.mocked(service.GetVideosMatching).mockImplementation(async (filter) => {
        requests.push(['GetVideosMatching', filter]);
        return [clip(3)];
    });
});
afterEach(() => wrapper?.unmount());

async function mountPanel() {
    wrapper = mount(Playlist, {
        props: { videos: [clip(1), clip(2), clip(3)], currentVideo: null, playMode: 'sequential' },
        global: { plugins: [ElementPlus] },
        attachTo: document.body,
    });
    await flushPromises();
    wrapper.element.querySelector('.filter-toggle').click();
    await flushPromises();
}

const find = (selector) => wrapper.element.querySelector(selector);
const chipTexts = () => [...wrapper.element.querySelectorAll('.term-chip')].map((chip) => chip.textContent.trim());
async function click(element) {
    element.click();
    await flushPromises();
}
async function typeLength(term, text) {
    const input = wrapper.find(`.length-${term} input`);
    await input.setValue(text);
    await input.trigger('change');
    await flushPromises();
}
const further = () => wrapper.findComponent(FurtherTerms);

describe('the further filter terms', () => {
    it('sets each term alone, shows it as a chip, and one click on the chip removes it', async () => {
        await mountPanel();
        expect(find('.term-chips')).toBeNull();
        const steps = [
            [() => click(find('.further-chip[data-term="unrated"]')), { unrated: true }, 'Unrated', 'unrated'],
            [() => click(find('.further-chip[data-term="noTags"]')), { no_tags: true }, 'No tags', 'noTags'],
            [
                () => click(wrapper.element.querySelectorAll('.max-rating-stars .el-rate__item')[2]),
                { max_rating: 3 },
                'Rating at most 3',
                'maxRating',
            ],
            [() => typeLength('longerThan', '1:30'), { longer_than: 90 }, 'Longer than 1:30', 'longerThan'],
            [() => typeLength('shorterThan', '2'), { shorter_than: 120 }, 'Shorter than 2:00', 'shorterThan'],
            [
                async () => {
                    further().vm.$emit('change', 'withoutTagIds', [12]);
                    await flushPromises();
                },
                { without_tag_ids: [12] },
                'Without Red',
                'without:12',
            ],
        ];
        for (const [act, narrowed, text, term] of steps) {
            await act();
            expect(requests.at(-1)).toEqual([
                'GetVideosMatching',
                { terms: [], min_rating: 0, played: '', ...NOTHING_FURTHER, ...narrowed },
            ]);
            expect(chipTexts()).toEqual([text]);
            expect(
                wrapper
                    .emitted('filtered')
                    .at(-1)[0]
                    .map((video) => video.id),
            ).toEqual([3]);
            await click(find(`.term-chip[data-term="${term}"]`));
            expect(chipTexts()).toEqual([]);
            // Without further terms the filter asks as it always did.
            expect(requests.at(-1)).toEqual(['GetFilteredVideos', [], 0]);
        }
        expect(find('.term-chips')).toBeNull();
    });

    it('combines them with tags, the minimum rating and the played term in one request, and Clear takes all', async () => {
        await mountPanel();
        const categoryChip = (name) =>
            [...wrapper.element.querySelectorAll('.filter-category .filter-chip')].find(
                (element) => element.textContent.trim() === name,
            );
        await click(categoryChip('Calm'));
        await click(wrapper.element.querySelectorAll('.rating-stars .el-rate__item')[1]);
        await click(find('.played-chip[data-term="not_played"]'));
        await click(find('.further-chip[data-term="noTags"]'));
        await typeLength('shorterThan', '0:45');
        further().vm.$emit('change', 'withoutTagIds', [7]);
        further().vm.$emit('change', 'withoutTagIds', [7, 12]);
        await flushPromises();
        expect(requests.at(-1)).toEqual([
            'GetVideosMatching',
            {
                ...NOTHING_FURTHER,
                terms: [{ category_id: 5, tag_ids: [3] }],
                min_rating: 2,
                played: 'not_played',
                no_tags: true,
                shorter_than: 45,
                without_tag_ids: [7, 12],
            },
        ]);
        expect(chipTexts()).toEqual(['No tags', 'Shorter than 0:45', 'Without Blue', 'Without Red']);
        // The excluded tags are no longer offered.
        expect(further().vm.$.setupState.offeredTags.map((tag) => tag.id)).toEqual([3]);

        await click(find('.term-chip[data-term="without:7"]'));
        expect(requests.at(-1)[1].without_tag_ids).toEqual([12]);
        expect(requests.at(-1)[1].terms).toEqual([{ category_id: 5, tag_ids: [3] }]);

        await click(find('.clear-filter'));
        expect(requests.at(-1)).toEqual(['GetFilteredVideos', [], 0]);
        expect(chipTexts()).toEqual([]);
        expect(find('.length-shorterThan input').value).toBe('');
    });

    it('leaves a length that is not minutes and seconds unused and marks its field', async () => {
        await mountPanel();
        for (const text of ['1:75', 'soon', '-3']) {
            await typeLength('longerThan', text);
            expect(requests).toEqual([]);
            expect(find('.length-longerThan').classList.contains('invalid')).toBe(true);
        }
        await typeLength('longerThan', '10:00');
        expect(requests.at(-1)[1].longer_than).toBe(600);
        expect(find('.length-longerThan').classList.contains('invalid')).toBe(false);
    });

    it('reads and puts in place the whole filter as one plain object', async () => {
        await mountPanel();
        const panel = wrapper.vm;
        await panel.setFilterState({
            tags: [{ category_id: 2, tag_ids: [12] }],
            minRating: 1,
            maxRating: 4,
            unrated: false,
            noTags: false,
            longerThan: 30,
            shorterThan: 0,
            withoutTagIds: [3],
            played: 'played',
        });
        expect(requests.at(-1)).toEqual([
            'GetVideosMatching',
            {
                ...NOTHING_FURTHER,
                terms: [{ category_id: 2, tag_ids: [12] }],
                min_rating: 1,
                max_rating: 4,
                longer_than: 30,
                without_tag_ids: [3],
                played: 'played',
            },
        ]);
        expect(JSON.parse(JSON.stringify(panel.filterState))).toEqual(panel.filterState);
        expect(chipTexts()).toEqual(['Rating at most 4', 'Longer than 0:30', 'Without Calm']);
        expect(find('.length-longerThan input').value).toBe('0:30');
        expect(find('.played-chip.selected').dataset.term).toBe('played');
    });
});
