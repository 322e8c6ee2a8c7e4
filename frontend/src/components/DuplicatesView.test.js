// The Duplicates view as the user meets it: "Looking for duplicates..." while
// the back end searches, the groups when it says it is done, the copy with
// the most data kept unless another is clicked, the others handed to the
// Trash action and gone from the view once moved, the tags merged into the
// kept clip, and the empty state.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';

const events = {};
vi.mock('../api/appService.js', () => ({
    FindDuplicateVideos: vi.fn(),
    GetDuplicateVideos: vi.fn(),
    onBackendEvent: vi.fn((name, callback) => {
        events[name] = callback;
        return () => delete events[name];
    }),
}));

import * as service from '../api/appService.js';
import { applyLanguage } from '../i18n/index.js';
import DuplicatesView from './DuplicatesView.vue';

const clip = (id, path, { rating = 0, tags = 0, created = 100 } = {}) => ({
    id,
    title: path,
    file_path: path,
    file_size: 2048,
    quality_score: rating,
    tag_count: tags,
    created_at: created,
});
const GROUPS = [
    { file_size: 2048, clips: [clip(1, 'a.mp4'), clip(2, 'copies/a.mp4', { tags: 2 })] },
    { file_size: 2048, clips: [clip(5, 'x.mp4', { created: 50 }), clip(6, 'y.mp4'), clip(7, 'z.mp4')] },
];

let wrapper;
let moveToTrash;
let mergeTags;

async function mountView() {
    wrapper = mount(DuplicatesView, {
        props: { moveToTrash, mergeTags },
        global: { plugins: [ElementPlus] },
    });
    await flushPromises();
}

const notes = () => wrapper.findAll('.duplicates-note').map((note) => note.text());
const shownGroups = () =>
    wrapper.findAll('.duplicate-group').map((group) =>
        group.findAll('.duplicate-clip').map((row) => (row.classes('kept') ? `*${row.attributes('data-path')}` : row.attributes('data-path'))),
    );

beforeEach(() => {
    applyLanguage('en');
    vi.clearAllMocks();
    moveToTrash = vi.fn(async () => true);
    mergeTags = vi.fn(async () => 1);
    service.FindDuplicateVideos.mockResolvedValue({ searching: true, groups: [], unreadable: [] });
    service.GetDuplicateVideos.mockResolvedValue({ searching: false, groups: GROUPS, unreadable: ['gone.mp4'] });
});

afterEach(() => {
    wrapper?.unmount();
    applyLanguage('zh-CN');
});

describe('the search', () => {
    it('says it is looking, then shows the groups with the copy with the most data kept', async () => {
        await mountView();
        expect(service.FindDuplicateVideos).toHaveBeenCalledTimes(1);
        expect(notes()).toEqual(['Looking for duplicates...']);
        expect(shownGroups()).toEqual([]);

        events['duplicates-found']();
        await flushPromises();
        expect(notes()).toEqual(['1 files could not be read']);
        expect(shownGroups()).toEqual([
            ['a.mp4', '*copies/a.mp4'],
            ['*x.mp4', 'y.mp4', 'z.mp4'],
        ]);
        expect(wrapper.find('.group-size').text()).toBe('2.0 KB');
        expect(wrapper.find('.keep-mark').text()).toMatch(/^Keep/);
        // Why each copy is kept; a copy the user picks needs no reason.
        expect(wrapper.findAll('.keep-reason').map((reason) => reason.text())).toEqual([
            'Has your tags',
            'In the library longest',
        ]);
        await wrapper.findAll('.duplicate-clip')[0].trigger('click');
        expect(wrapper.findAll('.keep-reason').map((reason) => reason.text())).toEqual(['In the library longest']);
    });

    it('says when nothing was found, and when the search failed', async () => {
        service.GetDuplicateVideos.mockResolvedValueOnce({ searching: false, groups: [], unreadable: [] });
        await mountView();
        events['duplicates-found']();
        await flushPromises();
        expect(notes()).toEqual(['No duplicates found']);

        vi.spyOn(console, 'error').mockImplementation(() => {});
        service.GetDuplicateVideos.mockRejectedValueOnce(new Error('database is locked'));
        events['duplicates-found']();
        await flushPromises();
        expect(notes()).toEqual(['Failed to look for duplicates']);
    });

    it('stops listening when it closes', async () => {
        await mountView();
        wrapper.unmount();
        wrapper = null;
        expect(events['duplicates-found']).toBeUndefined();
    });
});

describe('keeping one copy', () => {
    beforeEach(async () => {
        service.FindDuplicateVideos.mockResolvedValue({ searching: false, groups: GROUPS, unreadable: [] });
        await mountView();
    });

    it('moves the others to the Trash through the Trash action, and the group goes once they went', async () => {
        await wrapper.findAll('.duplicate-group')[1].findAll('.duplicate-clip')[2].trigger('click');
        expect(shownGroups()[1]).toEqual(['x.mp4', 'y.mp4', '*z.mp4']);
        await wrapper.findAll('.trash-others')[1].trigger('click');
        await flushPromises();
        expect(moveToTrash.mock.calls[0][0].map((video) => video.id)).toEqual([5, 6]);
        expect(shownGroups()).toEqual([['a.mp4', '*copies/a.mp4']]);
    });

    it('keeps the group when the move was refused or failed', async () => {
        moveToTrash.mockResolvedValueOnce(false);
        await wrapper.findAll('.trash-others')[0].trigger('click');
        await flushPromises();
        expect(moveToTrash.mock.calls[0][0].map((video) => video.id)).toEqual([1]);
        expect(shownGroups()).toHaveLength(2);
    });

    it('merges the tags of the others into the kept clip', async () => {
        await wrapper.findAll('.merge-tags')[0].trigger('click');
        await flushPromises();
        const [kept, others] = mergeTags.mock.calls[0];
        expect([kept.id, others.map((video) => video.id)]).toEqual([2, [1]]);
        expect(moveToTrash).not.toHaveBeenCalled();
    });
});
