import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';

vi.mock('../api/appService.js', () => ({
    CheckServerPort: vi.fn(async () => 19790),
    CheckVideoPath: vi.fn(async () => '/clips'),
    CheckLanguage: vi.fn(async () => 'zh-CN'),
    SelectDirectory: vi.fn(),
    SaveAppVideoPath: vi.fn(),
    SetServerPort: vi.fn(),
    SetLanguage: vi.fn(),
}));

import { applyLanguage } from '../i18n/index.js';
import ControlPanel from './ControlPanel.vue';
import SettingsDialog from './SettingsDialog.vue';
import AboutDialog from './AboutDialog.vue';

const clip = (id, quality_score = 0) => ({ id, title: `clip ${id}`, quality_score, url: `http://x/${id}` });

let wrapper;

function mountBar(props = {}) {
    vi.stubGlobal(
        'fetch',
        vi.fn(async () => new Response('[]')),
    );
    wrapper = mount(ControlPanel, { props, global: { plugins: [ElementPlus] }, attachTo: document.body });
    return wrapper;
}

const button = (name) => wrapper.find(`.control-${name}`);
const isDisabled = (name) => button(name).attributes('disabled') !== undefined;
const shownRating = () => wrapper.findAll('.el-rate__item .is-active').length;
const emitted = (name) => wrapper.emitted(name) ?? [];

afterEach(() => {
    wrapper?.unmount();
    document.body.innerHTML = '';
    vi.unstubAllGlobals();
    applyLanguage('zh-CN');
});

describe('previous and next', () => {
    const [a, b, c] = [clip(1), clip(2), clip(3)];
    const cases = [
        // name, list, current, [prev disabled, next disabled]
        ['no current clip', [a, b, c], null, [true, true]],
        ['empty list', [], a, [true, true]],
        ['current first', [a, b, c], a, [true, false]],
        ['current in the middle', [a, b, c], b, [false, false]],
        ['current last', [a, b, c], c, [false, true]],
        ['current left out by a filter', [a, c], b, [true, true]],
        ['one-clip list that is current', [a], a, [true, true]],
        ['a copy of the record from a reloaded list', [a, b, c], clip(2), [false, false]],
    ];
    it.each(cases)('%s', (_name, videoList, currentVideo, expected) => {
        mountBar({ videoList, currentVideo });
        expect([isDisabled('prev'), isDisabled('next')]).toEqual(expected);
    });

    it('follow each new list and current clip of the same bar', async () => {
        mountBar({ videoList: [a, b, c], currentVideo: c });
        for (const [videoList, currentVideo, expected] of cases.map(([, ...rest]) => rest)) {
            await wrapper.setProps({ videoList, currentVideo });
            expect([isDisabled('prev'), isDisabled('next')]).toEqual(expected);
        }
    });

    it('each emits its step', async () => {
        mountBar({ videoList: [clip(1), clip(2), clip(3)], currentVideo: clip(2) });
        await button('prev').trigger('click');
        await button('next').trigger('click');
        expect(emitted('play-prev')).toHaveLength(1);
        expect(emitted('play-next')).toHaveLength(1);
    });
});

describe('clicks on the bar', () => {
    // Every control emits its own event; only the four panel and dialog
    // buttons keep the click from closing the side panels.
    const cases = [
        ['.control-prev', 'play-prev', true],
        ['.control-next', 'play-next', true],
        ['.control-orientation', 'toggle-orientation', true],
        ['.el-rate__item:nth-child(3)', 'rate-video', true],
        ['.control-panel', null, true],
        ['.control-category', 'toggle-category', false],
        ['.control-playlist', 'toggle-playlist', false],
        ['.control-settings', null, false],
        ['.control-about', null, false],
    ];
    it.each(cases)('%s', async (selector, own, closes) => {
        mountBar({ videoList: [clip(1), clip(2), clip(3)], currentVideo: clip(2) });
        await wrapper.find(selector).trigger('click');
        if (own) expect(emitted(own)).toHaveLength(1);
        expect(emitted('close-panels')).toHaveLength(closes ? 1 : 0);
    });

    it("the settings and about buttons open the bar's own dialogs", async () => {
        mountBar();
        await button('settings').trigger('click');
        await button('about').trigger('click');
        await flushPromises();
        expect(wrapper.findComponent(SettingsDialog).props('modelValue')).toBe(true);
        expect(wrapper.findComponent(AboutDialog).props('modelValue')).toBe(true);
        // Clicks in the dialogs and on their backdrop do not close the panels.
        document.querySelector('.settings-dialog').click();
        document.querySelector('.about-dialog .el-dialog__body').click();
        document.querySelector('.el-overlay').click();
        expect(emitted('close-panels')).toHaveLength(0);
    });

    it("a save in the bar's settings dialog asks for a list reload", async () => {
        mountBar();
        wrapper.findComponent(SettingsDialog).vm.$emit('saved');
        expect(emitted('settings-saved')).toHaveLength(1);
    });
});

describe('rating stars', () => {
    const star = (k) => wrapper.find(`.el-rate__item:nth-child(${k})`);

    const clicks = [
        // name, the clip's rating, stars clicked, ratings emitted, stars shown at the end
        ['a new value is emitted', 2, [4], [4], 4],
        ['the star of the shown value clears it', 3, [3], [0], 0],
        ['a cleared rating is set again by its star', 1, [1, 1], [0, 1], 1],
        ['each change is emitted in turn', 0, [5, 2, 2], [5, 2, 0], 0],
    ];
    it.each(clicks)('%s', async (_name, score, clicked, expected, shown) => {
        mountBar({ videoList: [clip(1, score)], currentVideo: clip(1, score) });
        for (const k of clicked) await star(k).trigger('click');
        expect(emitted('rate-video').map(([value]) => value)).toEqual(expected);
        expect(shownRating()).toBe(shown);
    });

    const keys = [
        ['right raises', 2, ['ArrowRight'], [3]],
        ['up raises', 2, ['ArrowUp'], [3]],
        ['left lowers', 2, ['ArrowLeft'], [1]],
        ['down lowers to 0', 1, ['ArrowDown'], [0]],
        ['no step above 5', 5, ['ArrowRight'], []],
        ['no step below 0', 0, ['ArrowDown'], []],
    ];
    it.each(keys)('%s', async (_name, score, pressed, expected) => {
        mountBar({ currentVideo: clip(1, score) });
        for (const key of pressed) await wrapper.find('.el-rate').trigger('keydown', { key, code: key });
        expect(emitted('rate-video').map(([value]) => value)).toEqual(expected);
    });

    it('follow the current record: another one, or its rating set from elsewhere', async () => {
        const { reactive } = await import('vue');
        const current = reactive(clip(1, 4));
        mountBar({ currentVideo: current });
        expect(shownRating()).toBe(4);
        await star(2).trigger('click');
        current.quality_score = 2; // the root view saves the bar's own rating
        await flushPromises();
        expect(shownRating()).toBe(2);
        current.quality_score = 5; // many clips rated at once, this one among them
        await flushPromises();
        expect(shownRating()).toBe(5);
        await wrapper.setProps({ currentVideo: clip(2, 3) });
        expect(shownRating()).toBe(3);
        await wrapper.setProps({ currentVideo: clip(3, null) });
        expect(shownRating()).toBe(0);
    });

    it('are disabled without a current clip: a click or a rating key lights none and reports nothing', async () => {
        mountBar({ videoList: [clip(1, 2)] });
        expect(wrapper.find('.control-rating').classes()).toContain('is-disabled');
        await star(3).trigger('click');
        wrapper.vm.rateLikeStarClick(4);
        await flushPromises();
        expect(emitted('rate-video')).toEqual([]);
        expect(shownRating()).toBe(0);
        await wrapper.setProps({ currentVideo: clip(1, 2) });
        expect(wrapper.find('.control-rating').classes()).not.toContain('is-disabled');
        expect(shownRating()).toBe(2);
    });
});

describe('orientation button', () => {
    it('is marked while the current clip is flagged portrait, following the flag of the same record', async () => {
        const { reactive } = await import('vue');
        const current = reactive({ ...clip(1), vertical_screen: 1 });
        mountBar({ currentVideo: current });
        const marks = [button('orientation').classes('marked')];
        current.vertical_screen = 0; // the bar's own toggle, saved on the record
        await flushPromises();
        marks.push(button('orientation').classes('marked'));
        await wrapper.setProps({ currentVideo: { ...clip(2), vertical_screen: 1 } });
        marks.push(button('orientation').classes('marked'));
        await wrapper.setProps({ currentVideo: null });
        marks.push(button('orientation').classes('marked'));
        expect(marks).toEqual([true, false, true, false]);
    });
});

describe('texts', () => {
    it.each([
        ['zh-CN', '横/竖'],
        ['en', 'H/V'],
        ['ja', '横/縦'],
    ])('%s', async (language, label) => {
        mountBar();
        applyLanguage(language);
        await flushPromises();
        expect(button('orientation').text()).toBe(label);
    });

    it('tooltips follow a change of language on the same bar', async () => {
        applyLanguage('en');
        mountBar();
        const tooltips = () =>
            wrapper.findAllComponents({ name: 'ElTooltip' }).map((tooltip) => tooltip.props('content'));
        expect(tooltips()).toContain('Next Video');
        applyLanguage('zh-CN');
        await flushPromises();
        expect(tooltips()).toContain('下一视频');
        expect(tooltips()).toHaveLength(7);
    });
});
