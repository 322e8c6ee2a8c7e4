// The Duplicates view's state: the groups of clips whose files hold the
// same bytes, while the back end looks for them in the background, and for
// each group the copy to keep. The other copies go to the Trash through the
// same action as the selection's (with its question and its undo), and the
// others' tags can be merged into the kept clip (one change, undoable).
import { onBeforeUnmount, ref, shallowRef } from 'vue';
import { FindDuplicateVideos, GetDuplicateVideos, onBackendEvent } from '../api/appService.js';
import { groupKey, keepReasonsFor, keptIdsFor, othersThan, withoutClips } from '../playlist/duplicateGroups.js';

// moveToTrash(videos): resolves true when they went; mergeTags(kept, others):
// resolves the number of tags the kept clip gained.
export function useDuplicates({ moveToTrash, mergeTags }) {
    const searching = ref(false);
    const failed = ref(false);
    const groups = shallowRef([]);
    const unreadableCount = ref(0);
    const chosen = new Map();
    const keptIds = shallowRef(new Map());
    const keepReasons = shallowRef(new Map());

    function choose() {
        keptIds.value = keptIdsFor(groups.value, chosen);
        keepReasons.value = keepReasonsFor(groups.value, chosen);
    }

    function show(nextGroups) {
        groups.value = nextGroups;
        choose();
    }

    function take(findings) {
        searching.value = Boolean(findings?.searching);
        unreadableCount.value = findings?.unreadable?.length ?? 0;
        show(findings?.groups ?? []);
    }

    async function ask(operation) {
        failed.value = false;
        try {
            take(await operation());
        } catch (error) {
            console.error('Failed to find duplicates:', error);
            searching.value = false;
            failed.value = true;
        }
    }

    const unsubscribe = onBackendEvent('duplicates-found', () => ask(GetDuplicateVideos));
    onBeforeUnmount(() => unsubscribe?.());

    const search = () => {
        searching.value = true;
        return ask(FindDuplicateVideos);
    };

    const keptIdOf = (group) => keptIds.value.get(groupKey(group));
    // Why the group keeps the clip it does, unless the user chose it.
    const keepReasonOf = (group) => keepReasons.value.get(groupKey(group)) ?? null;

    function keep(group, clipId) {
        chosen.set(groupKey(group), clipId);
        choose();
    }

    async function trashOthers(group) {
        const others = othersThan(group, keptIdOf(group));
        if (!(await moveToTrash(others))) return;
        show(withoutClips(groups.value, new Set(others.map((clip) => clip.id))));
    }

    async function mergeTagsOf(group) {
        const keptId = keptIdOf(group);
        const kept = group.clips.find((clip) => clip.id === keptId);
        const gained = await mergeTags(kept, othersThan(group, keptId));
        if (!gained) return;
        show(
            groups.value.map((shown) =>
                shown === group
                    ? {
                          ...shown,
                          clips: shown.clips.map((clip) =>
                              clip.id === keptId ? { ...clip, tag_count: clip.tag_count + gained } : clip,
                          ),
                      }
                    : shown,
            ),
        );
    }

    return {
        searching,
        failed,
        groups,
        unreadableCount,
        search,
        keptIdOf,
        keepReasonOf,
        keep,
        trashOthers,
        mergeTags: mergeTagsOf,
    };
}
