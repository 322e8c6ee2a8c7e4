// The question before a category or a tag is deleted, in the UI library's
// confirmation box: resolves true when the user confirms; cancelling or
// closing the box is silent.
import { ElMessageBox } from 'element-plus';
import { translate } from '../i18n/index.js';

export async function confirmDeletion(messageKey, titleKey, name) {
    try {
        await ElMessageBox.confirm(translate(messageKey, { name }), translate(titleKey), {
            type: 'warning',
            confirmButtonText: translate('category.confirmText'),
            cancelButtonText: translate('category.cancelText'),
        });
        return true;
    } catch {
        return false;
    }
}
