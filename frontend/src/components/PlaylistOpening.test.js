// How the playlist panel meets the user at opening: scrolled to the current
// row (also far down a long list), the pictures view's stars and portrait
// mark, titles broken between words, a new list from its first row, rows
// measured again when they change height, and a spinner only for a slow
// opening.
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
import { applyLanguage, supportedLanguages, translate } from '../i18n/index.js';
import { resetClipPictures } from '../stores/clipPictures.js';
import { resetPlaylistView } from '../stores/playlistView.js';
import { OPENING_SPINNER_DELAY_MS } from '../composables/usePanelOpening.js';
import { resetUserInput } from '../userInput.js';
import Playlist from './Playlist.vue';

const LIST_HEIGHT = 400;
const ROW_HEIGHTS = { 'picture-row': 70, 'playlist-item': 38 };

const clip = (id, fields = {}) =>
    new Video({ id, title: `clip ${id}`, file_path: `clip-${id}.mp4`, url: `http://x/${id}`, ...fields });
const library = (count) => Array.from({ length: count }, (_, index) => clip(index + 1));

// A thousand rows with their stars take a while on a busy machine.
vi.setConfig({ testTimeout: 30000 });

let wrapper;

// The page's layout as the window would give it: the list is 400 px tall,
// rows as tall as they are drawn in each view.
function layOut() {
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function () {
        return this.classList.contains('playlist-items') ? LIST_HEIGHT : 0;
    });
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function () {
        const kind = Object.keys(ROW_HEIGHTS).find((name) => this.classList.contains(name));
        return kind ? ROW_HEIGHTS[kind] : 0;
    });
}

async function mountPanel(props = {}) {
    wrapper = mount(Playlist, {
        props: { videos: library(3), currentVideo: null, playMode: 'sequential', ...props },
        global: { plugins: [ElementPlus] },
        attachTo: document.body,
    });
    await flushPromises();
}

const find = (selector) => wrapper.element.querySelector(selector);
const findAll = (selector) => [...wrapper.element.querySelectorAll(selector)];

beforeEach(() => {
    vi.clearAllMocks();
    resetPlaylistView();
    resetClipPictures();
    applyLanguage('en');
    vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    document.body.innerHTML = '';
    vi.useRealTimers();
    vi.restoreAllMocks();
});

describe('opening on the current row', () => {
    // The current row's top and bottom within the list's visible part.
    function currentRowInView() {
        const list = find('.playlist-items');
        const row = find('.playlist-item.active');
        expect(row, 'the current row is drawn').not.toBeNull();
        const rowHeight = row.offsetHeight;
        const top = Number(row.dataset.index) * rowHeight;
        return { top: top - list.scrollTop, bottom: top + rowHeight - list.scrollTop };
    }

    it.each([
        ['titles', 'list view', 900],
        ['pictures', 'pictures view', 900],
        ['titles', 'list view, last row', 999],
        ['pictures', 'pictures view, last row', 999],
    ])('%s (%s): the row of clip %i of 1,000 is in view at opening', async (view, _label, currentIndex) => {
        vi.mocked(service.CheckPlaylistView).mockResolvedValue(view);
        layOut();
        const videos = library(1000);
        await mountPanel({ videos, currentVideo: videos[currentIndex] });
        expect(Boolean(find('.picture-row'))).toBe(view === 'pictures');
        expect(find('.playlist-item.active').dataset.index).toBe(String(currentIndex));
        const { top, bottom } = currentRowInView();
        expect(top).toBeGreaterThanOrEqual(0);
        expect(bottom).toBeLessThanOrEqual(LIST_HEIGHT + 10);
    });

    it('scrolls to the current row of a list the root view reloads after opening', async () => {
        layOut();
        const videos = library(1000);
        await mountPanel({ videos: videos.slice(0, 3), currentVideo: videos[700] });
        expect(find('.playlist-items').scrollTop).toBe(0);
        await wrapper.setProps({ videos });
        await flushPromises();
        const { top, bottom } = currentRowInView();
        expect(top).toBeGreaterThanOrEqual(0);
        expect(bottom).toBeLessThanOrEqual(LIST_HEIGHT + 10);
    });

    it('stays at the top without a current clip', async () => {
        layOut();
        await mountPanel({ videos: library(1000) });
        expect(find('.playlist-items').scrollTop).toBe(0);
        expect(find('.playlist-item').textContent.trim()).toBe('clip 1');
    });
});

describe('a new list', () => {
    // Scrolled far down, the list becomes another one without the current clip.
    it.each([
        ['titles', '.playlist-item'],
        ['pictures', '.picture-row'],
    ])('starts at its first row in the %s view', async (view, rowSelector) => {
        vi.mocked(service.CheckPlaylistView).mockResolvedValue(view);
        layOut();
        const videos = library(1000);
        await mountPanel({ videos });
        const list = find('.playlist-items');
        list.scrollTop = 30000;
        list.dispatchEvent(new Event('scroll'));
        await flushPromises();
        await wrapper.setProps({ videos: videos.filter((video) => video.id % 40 === 0) });
        await flushPromises();
        expect(list.scrollTop).toBe(0);
        expect(findAll(rowSelector)[0].textContent).toContain('clip 40');
    });
});

describe('rows that change height with nothing drawn anew', () => {
    // The engine's size observers, called by hand.
    let sizeWatchers;
    beforeEach(() => {
        sizeWatchers = [];
        vi.stubGlobal(
            'ResizeObserver',
            class {
                constructor(callback) {
                    sizeWatchers.push(callback);
                }
                observe() {}
                unobserve() {}
                disconnect() {}
            },
        );
    });
    afterEach(() => vi.unstubAllGlobals());

    it('are measured again: a late font wraps every title onto two lines', async () => {
        vi.mocked(service.CheckPlaylistView).mockResolvedValue('titles');
        layOut();
        await mountPanel({ videos: library(1000) });
        const rows = find('.playlist-rows');
        const below = () => 1000 - Number(findAll('.playlist-item').at(-1).dataset.index) - 1;
        expect(parseFloat(rows.style.paddingBottom)).toBeCloseTo(below() * 38, 0);
        ROW_HEIGHTS['playlist-item'] = 61;
        try {
            for (const watcher of sizeWatchers) watcher([]);
            await flushPromises();
            // The rows not drawn are taken at the mean of those measured, which
            // are now mostly 61 px tall.
            expect(parseFloat(rows.style.paddingBottom) / below()).toBeGreaterThan(50);
        } finally {
            ROW_HEIGHTS['playlist-item'] = 38;
        }
    });
});

describe('rows of the pictures view', () => {
    beforeEach(() => vi.mocked(service.CheckPlaylistView).mockResolvedValue('pictures'));

    const rowOf = (id) => findAll('.picture-row').find((row) => row.textContent.includes(`clip ${id}`));
    const litStars = (row) =>
        [...row.querySelectorAll('.picture-stars .el-rate__item')].filter((item) =>
            item.querySelector('.el-rate__icon.is-active'),
        ).length;

    it('show each clip stars as read-only, and a portrait mark on portrait clips only', async () => {
        const videos = [
            clip(1, { quality_score: 0 }),
            clip(2, { quality_score: 3, vertical_screen: 1 }),
            clip(3, { quality_score: 5 }),
        ];
        await mountPanel({ videos });
        expect([1, 2, 3].map((id) => litStars(rowOf(id)))).toEqual([0, 3, 5]);
        expect([1, 2, 3].map((id) => Boolean(rowOf(id).querySelector('.portrait-mark')))).toEqual([false, true, false]);
        for (const id of [1, 2, 3]) {
            expect(rowOf(id).querySelector('.picture-stars').classList).toContain('is-disabled');
        }
    });

    it('a click on the stars picks the clip and changes no rating', async () => {
        await mountPanel({ videos: [clip(1, { quality_score: 2 })] });
        rowOf(1).querySelectorAll('.picture-stars .el-rate__item')[4].click();
        await flushPromises();
        expect(litStars(rowOf(1))).toBe(2);
        expect(wrapper.emitted('play-video')).toHaveLength(1);
    });

    it.each([
        ['en', 'Portrait'],
        ['zh-CN', '竖屏'],
        ['zh-TW', '直式'],
        ['ja', '縦向き'],
        ['ko', '세로'],
    ])('names the portrait mark in %s: %s', async (code, name) => {
        await mountPanel({ videos: [clip(1, { vertical_screen: 1 })] });
        applyLanguage(code);
        await flushPromises();
        const mark = find('.portrait-mark');
        expect(mark.getAttribute('aria-label')).toBe(name);
        expect(mark.getAttribute('title')).toBe(name);
        expect(supportedLanguages).toContain(code);
        expect(translate('playlist.portrait')).toBe(name);
    });
});

describe('long titles', () => {
    const longTitle = 'A rather long title of a holiday clip at the beach with Supercalifragilisticexpialidocious';

    it.each([
        ['titles', '.playlist-item'],
        ['pictures', '.picture-title'],
    ])('break between words in the %s view', async (view, selector) => {
        vi.mocked(service.CheckPlaylistView).mockResolvedValue(view);
        await mountPanel({ videos: [clip(1, { title: longTitle })] });
        const style = getComputedStyle(find(selector));
        expect(style.wordBreak).toBe('normal');
        // Only a word longer than the whole line may break inside.
        expect(style.overflowWrap).toBe('break-word');
        expect(style.hyphens).toBe('none');
    });
});

describe('spinner while opening', () => {
    const spinnerShown = () => Boolean(find('.playlist-items .el-loading-mask'));
    afterEach(resetUserInput);

    it('shows nothing when the opening is done within the delay', async () => {
        vi.useFakeTimers();
        await mountPanel({ loading: true });
        await vi.advanceTimersByTimeAsync(OPENING_SPINNER_DELAY_MS - 20);
        expect(spinnerShown()).toBe(false);
        await wrapper.setProps({ loading: false, videos: library(5) });
        await vi.advanceTimersByTimeAsync(500);
        expect(spinnerShown()).toBe(false);
    });

    it('shows past the delay while the opening lasts, and goes when it is done', async () => {
        vi.useFakeTimers();
        await mountPanel({ loading: true });
        await vi.advanceTimersByTimeAsync(OPENING_SPINNER_DELAY_MS - 5);
        expect(spinnerShown()).toBe(false);
        await vi.advanceTimersByTimeAsync(10);
        expect(spinnerShown()).toBe(true);
        await wrapper.setProps({ loading: false, videos: library(5) });
        await vi.advanceTimersByTimeAsync(500);
        expect(spinnerShown()).toBe(false);
    });

    // The press came 100 ms, or 400 ms, before the panel was built.
    it.each([
        [100, OPENING_SPINNER_DELAY_MS - 100],
        [400, 0],
    ])('counts the delay from the press that opened it (%i ms before)', async (before, left) => {
        vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
        window.dispatchEvent(new Event('pointerdown'));
        vi.advanceTimersByTime(before);
        await mountPanel({ loading: true });
        if (left > 0) {
            await vi.advanceTimersByTimeAsync(left - 5);
            expect(spinnerShown()).toBe(false);
        }
        await vi.advanceTimersByTimeAsync(10);
        expect(spinnerShown()).toBe(true);
    });

    it('shows nothing for a reload while the panel is open', async () => {
        vi.useFakeTimers();
        await mountPanel({ loading: false });
        await vi.advanceTimersByTimeAsync(OPENING_SPINNER_DELAY_MS * 3);
        await wrapper.setProps({ loading: true });
        await vi.advanceTimersByTimeAsync(OPENING_SPINNER_DELAY_MS * 3);
        expect(spinnerShown()).toBe(false);
    });
});
