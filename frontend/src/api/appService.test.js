import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../runtime.js', () => ({ call: vi.fn(), on: vi.fn() }));

import { call, on } from '../runtime.js';
import * as service from './appService.js';
import { Category, Tag, Video } from './models.js';

// A stand-in for the runtime's cancellable promise.
function pendingCall(result, { fail = false } = {}) {
    const promise = fail ? Promise.reject(result) : Promise.resolve(result);
    promise.cancel = vi.fn();
    return promise;
}

beforeEach(() => {
    call.mockReset();
});

describe('plain operations', () => {
    const operations = [
        ['AddCategory', ['Mood'], undefined],
        ['AddTagToCategory', [1, 'calm'], undefined],
        ['AddTagToVideo', [3, 4], undefined],
        ['CheckLanguage', [], 'en'],
        ['CheckServerPort', [], 19790],
        ['CheckVideoPath', [], '/home/u/clips'],
        ['DeleteCategory', [1], undefined],
        ['DeleteTagFromCategory', [1, 2], undefined],
        ['DeleteTagFromVideo', [3, 2], undefined],
        ['GetPlayerVolume', [], { volume: 45, muted: false }],
        ['GetPlaylistSort', [], { key: 'title', descending: false, seed: 0 }],
        ['RenameCategory', [1, 'New'], undefined],
        ['SaveAppVideoPath', ['/tmp/x'], undefined],
        ['SavePlayerVolume', [45, true], undefined],
        ['SavePlaylistSort', ['random', true, 77], undefined],
        ['SelectDirectory', [], ''],
        ['SetLanguage', ['ja'], undefined],
        ['SetServerPort', [8080], undefined],
        ['ToggleFullscreen', [], true],
        ['UpdateVideoOrientation', [3, 1], undefined],
        ['UpdateVideoQuality', [3, 5], undefined],
        ['RateVideos', [[3, 4], 5], [{ video_id: 3, value: 0 }]],
        ['SetVideosPortrait', [[3], 1], [{ video_id: 3, value: 0 }]],
        ['RestoreVideoRatings', [[3], [2]], undefined],
        ['RestoreVideoPortraits', [[3], [0]], undefined],
        ['AddTagToVideos', [[3, 4], 7], [4]],
        ['RemoveTagFromVideos', [[3, 4], 7], [3]],
        ['MoveVideosToTrash', [[3]], [3]],
        ['RestoreVideosFromTrash', [[3]], ''],
        ['FindDuplicateVideos', [], { searching: true, groups: [], unreadable: [] }],
        ['GetDuplicateVideos', [], { searching: false, groups: [], unreadable: [] }],
        ['MergeVideoTags', [3, [3, 4]], [7]],
        ['RemoveTagsFromVideo', [3, [7]], undefined],
        [
            'GetClipFacts',
            [],
            { id: [3], duration: [0], file_size: [9], file_date: [0], play_count: [2], last_played: [7] },
        ],
    ];
    it.each(operations)('%s(%j) calls the operation once and passes its answer on', async (name, args, answer) => {
        const pending = pendingCall(answer);
        call.mockReturnValueOnce(pending);
        const result = service[name](...args);
        expect(result).toBe(pending);
        expect(call).toHaveBeenCalledTimes(1);
        expect(call).toHaveBeenCalledWith('AppService', name, ...args);
        await expect(result).resolves.toEqual(answer);
    });
});

describe('list operations', () => {
    const operations = [
        ['GetVideoList', [], Video, [{ id: 1, title: 'a' }, { id: 2 }]],
        ['GetFilteredVideos', [[{ category_id: 1, tag_ids: [2, 3] }], 3], Video, [{ id: 5 }]],
        ['GetVideosMatching', [{ unrated: true, shorter_than: 90 }], Video, [{ id: 5 }]],
        ['GetCategories', [], Category, [{ id: 1, name: 'Mood', tags: null }]],
        [
            'GetVideoTags',
            [7],
            Tag,
            [
                { id: 2, name: 'calm' },
                { id: 1, name: 'loud' },
            ],
        ],
    ];

    it.each(operations)('%s converts each record in order', async (name, args, RecordClass, raw) => {
        call.mockReturnValueOnce(pendingCall(raw));
        const records = await service[name](...args);
        expect(call).toHaveBeenCalledWith('AppService', name, ...args);
        expect(records.map((record) => record.id)).toEqual(raw.map((item) => item.id));
        records.forEach((record) => expect(record).toBeInstanceOf(RecordClass));
    });

    it.each(operations)('%s answering null gives an empty list', async (name, args) => {
        call.mockReturnValueOnce(pendingCall(null));
        await expect(service[name](...args)).resolves.toEqual([]);
    });

    it.each(operations)('%s passes a failure on unchanged', async (name, args) => {
        const failure = new Error('database is locked');
        call.mockReturnValueOnce(pendingCall(failure, { fail: true }));
        await expect(service[name](...args)).rejects.toBe(failure);
    });

    it.each(operations)('%s stays cancellable through its conversion', async (name, args) => {
        const pending = pendingCall([]);
        call.mockReturnValueOnce(pending);
        const result = service[name](...args);
        result.cancel();
        expect(pending.cancel).toHaveBeenCalledTimes(1);
        await result;
    });

    it.each(operations)(
        '%s lets the call convert each element as it comes, and not twice',
        async (name, args, RecordClass, raw) => {
            const made = [];
            let convert = null;
            const pending = Promise.resolve().then(() => raw.map((item) => convert(item)));
            pending.cancel = vi.fn();
            pending.mapElements = vi.fn((converter) => {
                convert = (item) => {
                    const record = converter(item);
                    made.push(record);
                    return record;
                };
            });
            call.mockReturnValueOnce(pending);
            const records = await service[name](...args);
            expect(pending.mapElements).toHaveBeenCalledTimes(1);
            expect(records).toHaveLength(raw.length);
            records.forEach((record, i) => {
                expect(record).toBe(made[i]);
                expect(record).toBeInstanceOf(RecordClass);
            });
        },
    );

    it('gives categories their tags as Tag records, empty when null', async () => {
        call.mockReturnValueOnce(
            pendingCall([{ id: 1, tags: [{ id: 8, name: 'x' }] }, { id: 2, tags: null }, { id: 3 }]),
        );
        const categories = await service.GetCategories();
        expect(categories.map((category) => category.tags.map((tag) => tag.id))).toEqual([[8], [], []]);
        expect(categories[0].tags[0]).toBeInstanceOf(Tag);
    });
});

it("offers exactly the 21 operations, the playlist view's three, the preview sheets' one, the player volume's two, the version, the playlist sort's two, the play memory's eight, the eight on many clips, the saved views' five, the duplicates' four, the clip facts and the whole filter besides the event subscription", () => {
    const names = Object.keys(service).filter((name) => name !== 'onBackendEvent');
    expect(names).toHaveLength(57);
    expect(names).toEqual(
        expect.arrayContaining([
            'CheckPlaylistView',
            'SetPlaylistView',
            'GetVideoPicture',
            'GetVideoPreviews',
            'GetPlayerVolume',
            'SavePlayerVolume',
            'GetAppVersion',
            'GetPlaylistSort',
            'SavePlaylistSort',
            'GetFilteredVideosByPlays',
            'GetPlayPosition',
            'SavePlayPosition',
            'CountPlay',
            'GetPlayMemory',
            'ClearPlayHistory',
            'CheckResumeClips',
            'SetResumeClips',
            'RateVideos',
            'SetVideosPortrait',
            'RestoreVideoRatings',
            'RestoreVideoPortraits',
            'AddTagToVideos',
            'RemoveTagFromVideos',
            'MoveVideosToTrash',
            'RestoreVideosFromTrash',
            'GetSavedViews',
            'SaveView',
            'RenameView',
            'DeleteView',
            'ReorderViews',
            'FindDuplicateVideos',
            'GetDuplicateVideos',
            'MergeVideoTags',
            'RemoveTagsFromVideo',
            'GetClipFacts',
            'GetVideosMatching',
        ]),
    );
    names.forEach((name) => expect(name).toMatch(/^[A-Z]/));
});

describe('events', () => {
    it('subscribes through the runtime and hands back its unsubscribe function', () => {
        const unsubscribe = vi.fn();
        on.mockReturnValueOnce(unsubscribe);
        const callback = vi.fn();
        expect(service.onBackendEvent('server-port-conflict', callback)).toBe(unsubscribe);
        expect(on).toHaveBeenCalledWith('server-port-conflict', callback);
    });
});
