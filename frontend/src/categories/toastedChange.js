// A panel's changes made through the service: each says in a toast how it
// went, and a change that went through shows the panel's data afresh.
import { ElMessage } from 'element-plus';
import { translate } from '../i18n/index.js';

const reasonOf = (error) => (typeof error === 'string' ? error : error?.message) || '';

// Returns change(act, texts): awaits act(); on success toasts texts.done and
// calls reload; on failure logs texts.log with the error and toasts
// texts.failed, or the error's own text first when texts.showReason is set.
// Resolves whether the change went through.
export function toastedChanges(reload) {
    return async function change(act, { done, failed, log, showReason = false }) {
        try {
            await act();
        } catch (error) {
            console.error(log, error);
            ElMessage.error((showReason && reasonOf(error)) || translate(failed));
            return false;
        }
        ElMessage.success(translate(done));
        reload();
        return true;
    };
}
