// The saved views, read once per page and kept here in their order, so that
// the panel's list and the Alt+1..9 keys see the same views.
import { ref } from 'vue';
import { DeleteView, GetSavedViews, RenameView, ReorderViews, SaveView } from '../api/appService.js';
import { parseView } from '../playlist/savedViews.js';

export const savedViews = ref([]);
let loading = null;

// Answers the views as they stand once read: those saved, renamed, moved or
// deleted since the read included.
export function loadSavedViews() {
    if (!loading) {
        loading = Promise.resolve()
            .then(() => GetSavedViews())
            .then((records) => {
                savedViews.value = (records ?? []).map(parseView);
            })
            .catch((error) => {
                loading = null;
                console.error('Failed to load saved views:', error);
            });
    }
    return loading.then(() => savedViews.value);
}

// Saves under the name (a taken name is replaced in its place); the view.
export async function saveView(name, { filterJson, search, sortJson }) {
    const view = parseView(await SaveView(name, filterJson, search, sortJson));
    const list = savedViews.value;
    const at = list.findIndex((entry) => entry.id === view.id);
    savedViews.value = at >= 0 ? list.map((entry, i) => (i === at ? view : entry)) : [...list, view];
    return view;
}

export async function renameView(viewId, newName) {
    await RenameView(viewId, newName);
    const name = newName.trim();
    savedViews.value = savedViews.value.map((view) => (view.id === viewId ? { ...view, name } : view));
}

export async function deleteView(viewId) {
    await DeleteView(viewId);
    savedViews.value = savedViews.value.filter((view) => view.id !== viewId);
}

// One place up: the view before it goes after it.
export async function moveViewUp(viewId) {
    const list = savedViews.value;
    const at = list.findIndex((view) => view.id === viewId);
    if (at <= 0) return;
    const reordered = [...list];
    [reordered[at - 1], reordered[at]] = [reordered[at], reordered[at - 1]];
    await ReorderViews(reordered.map((view) => view.id));
    savedViews.value = reordered;
}

// For tests: forget what was read.
export function resetSavedViews() {
    savedViews.value = [];
    loading = null;
}
