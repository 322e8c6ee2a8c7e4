import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { defineComponent, h } from 'vue';

vi.mock('../api/appService.js', () => ({
    GetClipFacts: vi.fn(async () => null),
    CheckVideoPath: vi.fn(async () => '/clips'),
    GetVideoList: vi.fn(),
}));
vi.mock('element-plus', () => ({ ElMessage: { warning: vi.fn() } }));

import * as service from '../api/appService.js';
import { ElMessage } from 'element-plus';
import { emit } from '../runtime.js';
import { applyLanguage } from '../i18n/index.js';
import { useLibraryList } from './useLibraryList.js';
import { useLibraryWatch } from './useLibraryWatch.js';

const clip = (id, title = `clip ${id}`) => ({ id, title, file_path: `${title}.mp4` });

// The root view's part in it: the play list, refreshed on each change.
function mountList() {
    let list;
    const wrapper = mount(
        defineComponent({
            setup() {
                list = useLibraryList();
                useLibraryWatch(list.refreshPlayList);
                return () => h('div');
            },
        }),
    );
    return { wrapper, list };
}

let wrapper = null;
afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    vi.clearAllMocks();
});

describe('the watched library', () => {
    it.each([
        ['the whole library takes the library as it is now', null, [clip(1), clip(2), clip(3)]],
        ['a narrowed list keeps its clips that still play, renamed, in its order', [clip(3), clip(2), clip(1)], [clip(1, 'renamed')]],
    ])('%s', async (_, narrowed, expected) => {
        vi.mocked(service.GetVideoList).mockResolvedValueOnce([clip(1), clip(2)]);
        const mounted = mountList();
        wrapper = mounted.wrapper;
        await mounted.list.loadVideoList();
        if (narrowed) mounted.list.takeFilteredList(narrowed);

        vi.mocked(service.GetVideoList).mockResolvedValueOnce(
            narrowed ? [clip(1, 'renamed'), clip(4)] : [clip(1), clip(2), clip(3)],
        );
        expect(emit('library-changed')).toBe(true);
        await flushPromises();
        expect(mounted.list.videoList.value).toEqual(expected);
    });

    it('asks once more for changes that come while it asks, not once per change', async () => {
        vi.mocked(service.GetVideoList).mockResolvedValueOnce([clip(1)]);
        const mounted = mountList();
        wrapper = mounted.wrapper;
        await mounted.list.loadVideoList();
        let answer;
        vi.mocked(service.GetVideoList).mockImplementation(() => new Promise((resolve) => (answer = resolve)));
        emit('library-changed');
        emit('library-changed');
        emit('library-changed');
        expect(service.GetVideoList).toHaveBeenCalledTimes(2);
        answer([clip(1), clip(2)]);
        await flushPromises();
        expect(service.GetVideoList).toHaveBeenCalledTimes(3);
        answer([clip(1), clip(2), clip(5)]);
        await flushPromises();
        expect(service.GetVideoList).toHaveBeenCalledTimes(3);
        expect(mounted.list.videoList.value.map((video) => video.id)).toEqual([1, 2, 5]);
    });

    it('tells a folder it cannot watch once, in the language shown', async () => {
        applyLanguage('en');
        wrapper = mountList().wrapper;
        emit('folder-watch-failed');
        emit('folder-watch-failed');
        expect(ElMessage.warning).toHaveBeenCalledTimes(1);
        expect(ElMessage.warning.mock.calls[0][0].message).toBe(
            "Not every folder of the clip folder can be watched (the system's limit, fs.inotify.max_user_watches, is reached): it is scanned again every minute instead.",
        );
        wrapper.unmount();
        wrapper = null;
        expect(emit('library-changed')).toBe(false);
    });
});
