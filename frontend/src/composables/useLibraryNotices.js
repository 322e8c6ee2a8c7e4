// What the back end tells of the clip folder and of the library's disk, in
// messages: the folder followed again after it was deleted, replaced or
// remounted, or gone ("clip-folder-followed-again"), and a full disk
// ("library-disk-full"), said once and shown until there is room again.
import { h, onBeforeUnmount, onMounted } from 'vue';
import { ElMessage } from 'element-plus';
import { onClipFolderFollowedAgain, onLibraryDiskFull } from '../api/libraryEvents.js';
import { translate } from '../i18n/index.js';

const FOLDER_NOTE_MS = 10000;

// Rendered in the language of the moment: a full disk may be told before the
// settings' language is in place, and its message stays.
const text = (key) => () => h('span', translate(key));

export function useLibraryNotices() {
    let fullNote = null;

    function tellFolderFollowed(folderThere) {
        ElMessage({
            type: folderThere ? 'info' : 'warning',
            message: text(folderThere ? 'library.folderBack' : 'library.folderGone'),
            duration: FOLDER_NOTE_MS,
            showClose: true,
        });
    }

    function tellDisk(full) {
        if (full) {
            if (fullNote) return;
            fullNote = ElMessage.error({
                message: text('library.diskFull'),
                duration: 0,
                showClose: true,
                customClass: 'library-disk-full',
            });
            return;
        }
        if (!fullNote) return;
        fullNote.close();
        fullNote = null;
        ElMessage.success({ message: text('library.diskRoom'), duration: FOLDER_NOTE_MS });
    }

    let unsubscribes = [];
    onMounted(() => {
        unsubscribes = [onClipFolderFollowedAgain(tellFolderFollowed), onLibraryDiskFull(tellDisk)];
    });
    onBeforeUnmount(() => unsubscribes.forEach((unsubscribe) => unsubscribe()));
}
