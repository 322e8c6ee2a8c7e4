// The back end watches the clip folder. Each change it brought into the
// library ("library-changed") runs `refresh`, one at a time: changes that
// come while one runs are taken by a single further run. A folder it cannot
// watch ("folder-watch-failed") is told once, in a toast.
import { onBeforeUnmount, onMounted } from 'vue';
import { ElMessage } from 'element-plus';
import { onFolderWatchFailed, onLibraryChanged } from '../api/libraryEvents.js';
import { translate } from '../i18n/index.js';

const WATCH_NOTE_MS = 10000;

export function useLibraryWatch(refresh) {
    let running = false;
    let again = false;
    let told = false;

    async function refreshOnce() {
        if (running) {
            again = true;
            return;
        }
        running = true;
        try {
            do {
                again = false;
                await refresh();
            } while (again);
        } catch (error) {
            console.error('Failed to refresh the play list:', error);
        } finally {
            running = false;
        }
    }

    function tellWatchFailed() {
        if (told) return;
        told = true;
        ElMessage.warning({ message: translate('library.watchFailed'), duration: WATCH_NOTE_MS });
    }

    let unsubscribes = [];
    onMounted(() => {
        unsubscribes = [onLibraryChanged(refreshOnce), onFolderWatchFailed(tellWatchFailed)];
    });
    onBeforeUnmount(() => unsubscribes.forEach((unsubscribe) => unsubscribe()));
}
