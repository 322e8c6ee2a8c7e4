// Renaming a category in place: one card's name becomes a field, Enter or
// leaving the field saves it, Escape gives it up. `save(category, name)`
// runs only for a name that differs from the listed one.
import { nextTick, ref } from 'vue';

// categories: the ref of the listed categories.
export function useCategoryRename(categories, save) {
    const renamingId = ref(null);
    const renameText = ref('');
    let renameInput = null;

    async function startRename(category) {
        const open = categories.value.find((item) => item.id === renamingId.value);
        if (open && open.id !== category.id) {
            // Leaving a field commits it, as when the focus moves away.
            commitRename(open);
        }
        renamingId.value = category.id;
        renameText.value = category.name;
        await nextTick();
        renameInput?.focus();
    }

    async function commitRename(category) {
        if (renamingId.value !== category.id) {
            return;
        }
        renamingId.value = null;
        const name = renameText.value.trim();
        const listed = categories.value.find((item) => item.id === category.id) ?? category;
        if (!name || name === listed.name) {
            return;
        }
        await save(category, name);
    }

    function cancelRename() {
        renamingId.value = null;
    }

    const rememberRenameInput = (input) => (renameInput = input);

    return { renamingId, renameText, startRename, commitRename, cancelRename, rememberRenameInput };
}
