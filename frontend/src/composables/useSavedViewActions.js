// Saving, renaming, moving and deleting saved views, with the checks, the
// questions and the toasts the user sees. `panelState()` gives the panel's
// filter, search and sort as they stand; `tagName(id)` a tag's name.
import { ElMessage, ElMessageBox } from 'element-plus';
import { translate } from '../i18n/index.js';
import { nameProblem, viewTexts } from '../playlist/savedViews.js';
import { deleteView, moveViewUp, renameView, saveView, savedViews } from '../stores/savedViews.js';

const TAKEN_BY_ANOTHER = 'view name already exists';

async function confirmed(messageKey, titleKey, confirmKey, name) {
    try {
        await ElMessageBox.confirm(translate(messageKey, { name }), translate(titleKey), {
            type: 'warning',
            confirmButtonText: translate(confirmKey),
            cancelButtonText: translate('views.cancel'),
        });
        return true;
    } catch {
        return false;
    }
}

function refused(problem, name) {
    ElMessage.warning(translate(problem, { name }));
    return false;
}

// A broken view (its filter cannot be read) is never chosen: says so and
// answers true.
export function refuseBrokenView(view) {
    if (!view?.broken) return false;
    ElMessage.warning(translate('views.broken', { name: view.name }));
    return true;
}

export function useSavedViewActions({ panelState, tagName }) {
    // Returns whether the view was saved. A taken name replaces that view
    // once the user agrees.
    async function save(name) {
        const problem = nameProblem(name, savedViews.value);
        const trimmed = name.trim();
        if (problem) return refused(problem, trimmed);
        if (savedViews.value.some((view) => view.name === trimmed)) {
            if (!(await confirmed('views.replaceConfirm', 'views.replaceTitle', 'views.replace', trimmed)))
                return false;
        }
        try {
            await saveView(trimmed, viewTexts(panelState(), tagName));
            ElMessage.success(translate('views.saved', { name: trimmed }));
            return true;
        } catch (error) {
            console.error('Failed to save view:', error);
            ElMessage.error(translate('views.saveFailed'));
            return false;
        }
    }

    async function rename(view, name) {
        const trimmed = name.trim();
        if (trimmed === view.name) return true;
        const problem = nameProblem(name, savedViews.value, view.id);
        if (problem) return refused(problem, trimmed);
        try {
            await renameView(view.id, trimmed);
            ElMessage.success(translate('views.renamed'));
            return true;
        } catch (error) {
            console.error('Failed to rename view:', error);
            if (String(error?.message ?? error) === TAKEN_BY_ANOTHER) return refused('views.nameTaken', trimmed);
            ElMessage.error(translate('views.renameFailed'));
            return false;
        }
    }

    async function remove(view) {
        if (!(await confirmed('views.deleteConfirm', 'views.deleteTitle', 'views.delete', view.name))) return;
        try {
            await deleteView(view.id);
            ElMessage.success(translate('views.deleted'));
        } catch (error) {
            console.error('Failed to delete view:', error);
            ElMessage.error(translate('views.deleteFailed'));
        }
    }

    async function moveUp(view) {
        try {
            await moveViewUp(view.id);
        } catch (error) {
            console.error('Failed to move view:', error);
        }
    }

    return { save, rename, remove, moveUp };
}
