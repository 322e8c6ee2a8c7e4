// A new tag typed in place: each category card opens its own field, and
// Enter or leaving the field adds the tag through `save(category, name)`
// unless the field is empty.
import { nextTick, reactive } from 'vue';

export function useTagFields(save) {
    const tagFieldOpen = reactive({});
    const tagFieldText = reactive({});
    const tagInputs = new Map();

    async function openTagField(category) {
        tagFieldOpen[category.id] = true;
        await nextTick();
        tagInputs.get(category.id)?.focus();
    }

    async function commitTagField(category) {
        if (!tagFieldOpen[category.id]) {
            return;
        }
        tagFieldOpen[category.id] = false;
        const name = (tagFieldText[category.id] ?? '').trim();
        tagFieldText[category.id] = '';
        if (!name) {
            return;
        }
        await save(category, name);
    }

    function rememberTagInput(categoryId, input) {
        if (input) {
            tagInputs.set(categoryId, input);
        } else {
            tagInputs.delete(categoryId);
        }
    }

    return { tagFieldOpen, tagFieldText, openTagField, commitTagField, rememberTagInput };
}
