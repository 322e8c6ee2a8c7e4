// A copy of the library that failed is told in an error toast. The back end
// sends it once for a run of failed tries and tries again on its own, so
// each message is shown. The text follows the language: a failure at start
// arrives before the settings' language is applied.
import { h, onBeforeUnmount, onMounted } from 'vue';
import { ElMessage } from 'element-plus';
import { onLibraryBackupFailed } from '../api/backupEvents.js';
import { translate } from '../i18n/index.js';

const BACKUP_NOTE_MS = 10000;

export function useBackupFailureToast() {
    let unsubscribe = () => {};
    onMounted(() => {
        unsubscribe = onLibraryBackupFailed((error) => {
            console.error('Failed to back up the library:', error);
            ElMessage.error({
                message: () => h('p', { class: 'el-message__content' }, translate('library.backupFailed', { error })),
                duration: BACKUP_NOTE_MS,
            });
        });
    });
    onBeforeUnmount(() => unsubscribe());
}
