import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { ElMessage, ElMessageBox } from 'element-plus';
import { ref, toRaw } from 'vue';

vi.mock('../api/appService.js', () => ({
    AddTagToVideos: vi.fn(),
    MergeVideoTags: vi.fn(),
    MoveVideosToTrash: vi.fn(),
    RateVideos: vi.fn(),
    RemoveTagFromVideos: vi.fn(),
    RemoveTagsFromVideo: vi.fn(),
    RestoreVideoPortraits: vi.fn(),
    RestoreVideoRatings: vi.fn(),
    RestoreVideosFromTrash: vi.fn(),
    SetVideosPortrait: vi.fn(),
}));

import * as service from '../api/appService.js';
import { applyLanguage } from '../i18n/index.js';
import { useBulkActions } from './useBulkActions.js';

const clip = (id, quality_score = 0) => ({ id, title: `clip ${id}`, quality_score, vertical_screen: 0 });
const TAG = { id: 7, name: 'calm' };

let videoList;
let bulk;
const toasts = [];

beforeEach(() => {
    applyLanguage('en');
    vi.clearAllMocks();
    toasts.length = 0;
    for (const type of ['success', 'error', 'warning']) {
        vi.spyOn(ElMessage, type).mockImplementation((text) => toasts.push([type, text]));
    }
    videoList = ref([clip(1, 1), clip(2, 2), clip(3, 3)]);
    bulk = useBulkActions({ videoList, plainList: () => toRaw(videoList.value) });
});

afterEach(() => {
    applyLanguage('zh-CN');
    vi.restoreAllMocks();
    document.body.innerHTML = '';
});

const shown = (field) => toRaw(videoList.value).map((record) => record[field]);
// The toast of the change, with its Undo button.
const undoButton = () => document.querySelector('.undo-button');

describe('each action and its undo', () => {
    it.each([
        [
            'rate',
            () => bulk.rate([clip(1), clip(3)], 5),
            { RateVideos: [[1, 3], 5] },
            [{ video_id: 1, value: 1 }, { video_id: 3, value: 3 }],
            { RestoreVideoRatings: [[1, 3], [1, 3]] },
            ['quality_score', [5, 2, 5], [1, 2, 3]],
            'Rated 2 clips',
        ],
        [
            'portrait on',
            () => bulk.setPortrait([clip(2)], true),
            { SetVideosPortrait: [[2], 1] },
            [{ video_id: 2, value: 0 }],
            { RestoreVideoPortraits: [[2], [0]] },
            ['vertical_screen', [0, 1, 0], [0, 0, 0]],
            'Portrait flag set on 1 clips',
        ],
        [
            'add a tag',
            () => bulk.addTag([clip(1), clip(2)], TAG),
            { AddTagToVideos: [[1, 2], 7] },
            [2],
            { RemoveTagFromVideos: [[2], 7] },
            null,
            'Tag "calm" added to 1 clips',
        ],
        [
            'remove a tag',
            () => bulk.removeTag([clip(1), clip(2), clip(3)], TAG),
            { RemoveTagFromVideos: [[1, 2, 3], 7] },
            [1, 3],
            { AddTagToVideos: [[1, 3], 7] },
            null,
            'Tag "calm" removed from 2 clips',
        ],
        [
            "merge the copies' tags into the kept clip",
            () => bulk.mergeTags(clip(2), [clip(1), clip(3)]),
            { MergeVideoTags: [2, [1, 3]] },
            [7, 9],
            { RemoveTagsFromVideo: [2, [7, 9]] },
            null,
            'Merged 2 tags into the kept clip',
        ],
    ])('%s', async (_name, act, calls, answer, undoCalls, field, toastText) => {
        const [operation] = Object.keys(calls);
        vi.mocked(service[operation]).mockResolvedValueOnce(answer);
        const [undoOperation] = Object.keys(undoCalls);
        vi.mocked(service[undoOperation]).mockResolvedValueOnce(undefined);

        await act();
        expect(vi.mocked(service[operation]).mock.calls).toEqual([calls[operation]]);
        if (field) expect(shown(field[0])).toEqual(field[1]);
        expect(bulk.hasUndo()).toBe(true);

        await bulk.undoLast();
        await flushPromises();
        expect(vi.mocked(service[undoOperation]).mock.calls).toEqual([undoCalls[undoOperation]]);
        if (field) expect(shown(field[0])).toEqual(field[2]);
        expect(bulk.hasUndo()).toBe(false);
        expect(toasts).toContainEqual(['success', 'Change undone']);
        expect(document.body.textContent).toContain(toastText);
    });

    it("the toast's Undo button undoes the change once", async () => {
        vi.mocked(service.RateVideos).mockResolvedValueOnce([{ video_id: 2, value: 2 }]);
        vi.mocked(service.RestoreVideoRatings).mockResolvedValue(undefined);
        await bulk.rate([clip(2)], 0);
        await flushPromises();
        const button = undoButton();
        expect(button?.textContent).toBe('Undo');
        button.click();
        await flushPromises();
        await bulk.undoLast();
        expect(vi.mocked(service.RestoreVideoRatings).mock.calls).toEqual([[[2], [2]]]);
        expect(shown('quality_score')).toEqual([1, 2, 3]);
    });
});

describe('the current clip', () => {
    it('takes the rating from its own record too, one the list no longer holds, and gives it back on undo', async () => {
        const currentVideo = ref(clip(2, 2)); // became current before the list was loaded again
        bulk = useBulkActions({ videoList, plainList: () => toRaw(videoList.value), currentVideo });
        vi.mocked(service.RateVideos).mockResolvedValueOnce([{ video_id: 2, value: 2 }, { video_id: 3, value: 3 }]);
        vi.mocked(service.RestoreVideoRatings).mockResolvedValueOnce([2, 3]);
        await bulk.rate([clip(2), clip(3)], 5);
        expect(currentVideo.value.quality_score).toBe(5);
        await bulk.undoLast();
        await flushPromises();
        expect(currentVideo.value.quality_score).toBe(2);
    });
});

describe('undo after a clip was changed on its own', () => {
    it('leaves the later rating on that row and says so', async () => {
        vi.mocked(service.RateVideos).mockResolvedValueOnce([
            { video_id: 1, value: 1 },
            { video_id: 3, value: 3 },
        ]);
        await bulk.rate([clip(1), clip(3)], 5);
        // Clip 1 rated 4 from the control bar; the back end puts back clip 3 only.
        videoList.value[0].quality_score = 4;
        vi.mocked(service.RestoreVideoRatings).mockResolvedValueOnce([3]);
        await bulk.undoLast();
        await flushPromises();
        expect(shown('quality_score')).toEqual([4, 2, 3]);
        expect(toasts).toContainEqual(['success', 'Change undone; 1 clips changed since keep their new value']);
    });
});

describe('a failing action changes nothing and says so', () => {
    it.each([
        ['a tag deleted meanwhile', 'AddTagToVideos', () => bulk.addTag([clip(1)], TAG), 'tag not found', 'That tag no longer exists: nothing was changed'],
        ['a refused rating', 'RateVideos', () => bulk.rate([clip(1)], 4), 'database is locked', 'Nothing was changed'],
    ])('%s', async (_name, operation, act, error, text) => {
        vi.mocked(service[operation]).mockRejectedValueOnce(new Error(error));
        vi.spyOn(console, 'error').mockImplementation(() => {});
        await act();
        expect(toasts).toEqual([['error', text]]);
        expect(shown('quality_score')).toEqual([1, 2, 3]);
        expect(bulk.hasUndo()).toBe(false);
    });
});

describe('the Trash', () => {
    beforeEach(() => vi.spyOn(ElMessageBox, 'confirm').mockResolvedValue('confirm'));

    it('asks with the count, takes the rows out, and brings them back in place on undo', async () => {
        vi.mocked(service.MoveVideosToTrash).mockResolvedValueOnce([1, 3]);
        vi.mocked(service.RestoreVideosFromTrash).mockResolvedValueOnce('');
        await bulk.moveToTrash([clip(1), clip(3)]);
        expect(vi.mocked(ElMessageBox.confirm).mock.calls[0][0]).toBe('Move 2 clips to the Trash?');
        expect(shown('id')).toEqual([2]);
        await bulk.undoLast();
        await flushPromises();
        expect(vi.mocked(service.RestoreVideosFromTrash).mock.calls).toEqual([[[1, 3]]]);
        expect(shown('id')).toEqual([1, 2, 3]);
        expect(toasts).toContainEqual(['success', 'Restored from the Trash']);
    });

    it('says where the files are when they cannot come back', async () => {
        vi.mocked(service.MoveVideosToTrash).mockResolvedValueOnce([2]);
        vi.mocked(service.RestoreVideosFromTrash).mockResolvedValueOnce('/home/u/.local/share/Trash/files');
        await bulk.moveToTrash([clip(2)]);
        await bulk.undoLast();
        await flushPromises();
        expect(toasts).toContainEqual(['warning', 'Could not restore: the files are in /home/u/.local/share/Trash/files']);
    });

    it.each([
        ['cancelled', () => vi.mocked(ElMessageBox.confirm).mockRejectedValueOnce('cancel'), []],
        [
            'refused',
            () => vi.mocked(service.MoveVideosToTrash).mockRejectedValueOnce(new Error('cannot move')),
            [['error', 'Could not move to the Trash: nothing was changed']],
        ],
    ])('%s: the list stays', async (_name, arrange, expectedToasts) => {
        arrange();
        vi.spyOn(console, 'error').mockImplementation(() => {});
        await bulk.moveToTrash([clip(1)]);
        expect(shown('id')).toEqual([1, 2, 3]);
        expect(toasts).toEqual(expectedToasts);
        expect(bulk.hasUndo()).toBe(false);
    });
});
