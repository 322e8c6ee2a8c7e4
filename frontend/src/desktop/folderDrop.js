// A folder dropped on the window: the back end judges the drop and the root
// view opens its settings dialog with the folder in the folder field. Other
// drops (a file, several items, an address on another machine) only warn.
import { onBeforeUnmount, ref, watch } from 'vue';
import { ElMessage } from 'element-plus';
import { onFolderDropped } from '../api/desktopHooks.js';
import { translate } from '../i18n/index.js';

const PROBLEM_MESSAGES = {
    'not-folder': 'settings.dropNotFolder',
    several: 'settings.dropSeveral',
    'not-local': 'settings.dropNotLocal',
    'name-not-utf8': 'settings.dropNameNotUtf8',
};

export function useFolderDrop(showSettings) {
    const droppedFolder = ref('');
    const stopListening = onFolderDropped(({ folder, problem }) => {
        if (typeof folder === 'string' && folder) {
            droppedFolder.value = folder;
            showSettings.value = true;
            return;
        }
        // translate() is given a literal key for each case.
        const key = PROBLEM_MESSAGES[problem] ?? 'settings.dropNotFolder';
        ElMessage.warning(translate(key));
    });
    // The proposal lasts as long as the dialog it was made for.
    watch(showSettings, (open) => {
        if (!open) droppedFolder.value = '';
    });
    onBeforeUnmount(stopListening);
    return { droppedFolder };
}
