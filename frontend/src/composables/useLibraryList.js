// The play list as the root view keeps it, and what the empty player says
// about the library: the clip folder (null until known) and the size of the
// whole library as last loaded (null until known).
import { computed, ref, toRaw } from 'vue';
import { CheckVideoPath, GetVideoList } from '../api/appService.js';
import { latestRequest } from '../api/latestRequest.js';
import { markStartup } from '../startupMarks.js';
import { currentLanguage } from '../i18n/index.js';
import { sortClips, sortNeedsFacts } from '../playlist/sortOrder.js';
import { loadPlaylistSort, playlistSort } from '../stores/playlistSort.js';
import { clipFacts, loadClipFacts } from '../stores/clipFacts.js';

export function useLibraryList() {
    const videoList = ref([]);
    const clipFolder = ref(null);
    const libraryCount = ref(null);
    const emptyPlayerState = computed(() => {
        if (clipFolder.value === '') return 'no-folder';
        if (libraryCount.value === 0) return 'no-clips';
        return 'pick';
    });

    // Only the answer to the latest list request may become the play list.
    const listLoads = latestRequest();
    // Whether a list load is under way (the playlist panel shows a sign of work).
    const listLoading = ref(false);
    let loadsStarted = 0;
    // Whether the play list is the whole library, not a filter's or a search's answer.
    let wholeLibrary = false;

    async function loadVideoList() {
        const load = ++loadsStarted;
        listLoading.value = true;
        try {
            await runListLoad();
        } finally {
            if (load === loadsStarted) listLoading.value = false;
        }
    }

    function runListLoad() {
        // The library comes in the order the user chose; reading that choice
        // is quick and goes at the same time as the list. The clip facts are
        // asked for with every load, and waited for only by an order that
        // reads them.
        const sortedLibrary = () => {
            const facts = loadClipFacts();
            const sortRead = loadPlaylistSort().then(() => (sortNeedsFacts(playlistSort.value.key) ? facts : null));
            return Promise.all([GetVideoList(), sortRead]).then(([answer]) => answer);
        };
        return listLoads.run(sortedLibrary, {
            take: (answer) => {
                const list = sortClips(answer ?? [], playlistSort.value, currentLanguage.value, clipFacts.value);
                libraryCount.value = list.length;
                videoList.value = list;
                wholeLibrary = true;
                markStartup('list-loaded');
            },
            fail: (error) => console.error('Failed to load video list:', error),
        });
    }

    async function readClipFolder() {
        try {
            clipFolder.value = (await CheckVideoPath()) ?? '';
        } catch {
            /* the empty player keeps what it said */
        }
        return clipFolder.value;
    }

    function reloadVideoList() {
        // A saved folder changes what the empty player says.
        readClipFolder();
        loadVideoList();
    }

    // A filter answer outranks any list load still under way.
    function takeFilteredList(list) {
        listLoads.cancel();
        videoList.value = list ?? [];
        wholeLibrary = false;
    }

    // The library changed under the play list (the folder is watched): a
    // play list of the whole library takes the library as it is now; a
    // narrowed one keeps, in its order, those of its clips that still play,
    // under their names of now.
    function refreshPlayList() {
        const facts = loadClipFacts();
        const libraryWithFacts = () => Promise.all([GetVideoList(), facts]).then(([answer]) => answer);
        return listLoads.run(libraryWithFacts, {
            take: (answer) => {
                const library = answer ?? [];
                libraryCount.value = library.length;
                if (wholeLibrary) {
                    videoList.value = sortClips(library, playlistSort.value, currentLanguage.value, clipFacts.value);
                    return;
                }
                const byId = new Map(library.map((video) => [video.id, video]));
                videoList.value = plainList()
                    .filter((video) => byId.has(video.id))
                    .map((video) => byId.get(video.id));
            },
            fail: (error) => console.error('Failed to load video list:', error),
        });
    }

    // The play list searched as plain records: through the reactive list, every
    // record looked at gets a proxy, and one search of a library of a hundred
    // thousand clips stalls the page for tens of milliseconds.
    const plainList = () => toRaw(videoList.value);

    return {
        videoList,
        clipFolder,
        emptyPlayerState,
        listLoading,
        plainList,
        loadVideoList,
        readClipFolder,
        reloadVideoList,
        takeFilteredList,
        refreshPlayList,
    };
}
