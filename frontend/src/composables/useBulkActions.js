// Actions on many clips at once: rate, tag, untag, portrait, and the move
// to the desktop's Trash. Each is one call (one transaction in the back end)
// and one change of the play list; a failed call changes nothing, here or
// there, and says so. The last change can be undone, from its toast's
// "Undo" for ten seconds or with Ctrl+Z; a Trash move is undone by bringing
// the files back from the Trash.
import { h } from 'vue';
import { ElButton, ElMessage, ElMessageBox } from 'element-plus';
import {
    AddTagToVideos,
    MergeVideoTags,
    MoveVideosToTrash,
    RateVideos,
    RemoveTagFromVideos,
    RemoveTagsFromVideo,
    RestoreVideoPortraits,
    RestoreVideoRatings,
    RestoreVideosFromTrash,
    SetVideosPortrait,
} from '../api/appService.js';
import { translate } from '../i18n/index.js';

export const UNDO_SECONDS = 10;
const TAG_GONE = 'tag not found';

// A success toast with an "Undo" button that lasts as long as the toast;
// the text and the button stand apart (global.css), however long the text.
function toastWithUndo(text, undo) {
    const toast = ElMessage({
        type: 'success',
        duration: UNDO_SECONDS * 1000,
        message: h('span', { class: 'undo-toast' }, [
            h('span', { class: 'undo-text' }, text),
            h(
                ElButton,
                {
                    class: 'undo-button',
                    type: 'primary',
                    size: 'small',
                    link: true,
                    onClick: () => {
                        toast.close();
                        undo();
                    },
                },
                () => translate('selection.undo'),
            ),
        ]),
    });
}

function failed(error, fallback = 'selection.failed') {
    console.error('Failed to change clips:', error);
    const text = String(error?.message ?? error ?? '');
    ElMessage.error(translate(text.includes(TAG_GONE) ? 'selection.tagGone' : fallback));
}

// videoList: the play list (reactive); plainList(): the same, plain;
// currentVideo: the current clip's record, which a list loaded since it
// became current no longer holds.
export function useBulkActions({ videoList, plainList, currentVideo }) {
    let lastChange = null;

    // Sets a field of listed records through the reactive list, so that only
    // the rows drawn with them redraw, all in the same frame; the current
    // clip's record follows, so the control bar shows it too.
    function setField(field, values) {
        const positions = new Map(plainList().map((record, index) => [record.id, index]));
        const current = currentVideo?.value;
        for (const [id, value] of values) {
            const index = positions.get(id);
            if (index !== undefined) videoList.value[index][field] = value;
            if (current?.id === id) current[field] = value;
        }
    }

    function remember(toastText, undo) {
        const change = { undo };
        lastChange = change;
        toastWithUndo(toastText, () => undoChange(change));
    }

    async function undoChange(change) {
        if (change !== lastChange) return;
        lastChange = null;
        try {
            await change.undo();
        } catch (error) {
            failed(error);
        }
    }

    const undoLast = () => (lastChange ? undoChange(lastChange) : undefined);

    // Rating or portrait: the back end answers the values they had.
    async function replaceValues(videos, field, value, { change, restore, toastKey }) {
        const ids = videos.map((video) => video.id);
        let before;
        try {
            before = (await change(ids, value)) ?? [];
        } catch (error) {
            failed(error);
            return;
        }
        setField(field, before.map((old) => [old.video_id, value]));
        remember(translate(toastKey, { count: before.length }), async () => {
            // The back end answers the clips put back: one changed on its
            // own since keeps that later value.
            const putBack = await restore(
                before.map((old) => old.video_id),
                before.map((old) => old.value),
            );
            const putBackIds = Array.isArray(putBack) ? new Set(putBack) : null;
            const undone = putBackIds ? before.filter((old) => putBackIds.has(old.video_id)) : before;
            setField(field, undone.map((old) => [old.video_id, old.value]));
            const kept = before.length - undone.length;
            ElMessage.success(
                kept ? translate('selection.undoneKeepingLater', { count: kept }) : translate('selection.undone'),
            );
        });
    }

    const rate = (videos, score) =>
        replaceValues(videos, 'quality_score', score, {
            change: RateVideos,
            restore: RestoreVideoRatings,
            toastKey: 'selection.rated',
        });

    const setPortrait = (videos, on) =>
        replaceValues(videos, 'vertical_screen', on ? 1 : 0, {
            change: SetVideosPortrait,
            restore: RestoreVideoPortraits,
            toastKey: 'selection.portraitSet',
        });

    // Tags show in no row: nothing on the list changes.
    async function changeTag(videos, tag, adding) {
        const [change, reverse] = adding ? [AddTagToVideos, RemoveTagFromVideos] : [RemoveTagFromVideos, AddTagToVideos];
        let changed;
        try {
            changed = (await change(videos.map((video) => video.id), tag.id)) ?? [];
        } catch (error) {
            failed(error);
            return;
        }
        const toastKey = adding ? 'selection.tagAdded' : 'selection.tagRemoved';
        remember(translate(toastKey, { name: tag.name, count: changed.length }), async () => {
            await reverse(changed, tag.id);
            ElMessage.success(translate('selection.undone'));
        });
    }

    const addTag = (videos, tag) => changeTag(videos, tag, true);
    const removeTag = (videos, tag) => changeTag(videos, tag, false);

    // The tags of copies of one file onto the copy kept; answers how many
    // it gained.
    async function mergeTags(kept, others) {
        let gained;
        try {
            gained = (await MergeVideoTags(kept.id, others.map((video) => video.id))) ?? [];
        } catch (error) {
            failed(error);
            return 0;
        }
        remember(translate('duplicates.tagsMerged', { count: gained.length }), async () => {
            await RemoveTagsFromVideo(kept.id, gained);
            ElMessage.success(translate('selection.undone'));
        });
        return gained.length;
    }

    async function confirmTrash(count) {
        try {
            await ElMessageBox.confirm(translate('selection.trashConfirm', { count }), translate('selection.trashTitle'), {
                type: 'warning',
                confirmButtonText: translate('selection.trash'),
                cancelButtonText: translate('category.cancelText'),
            });
            return true;
        } catch {
            return false;
        }
    }

    // The rows leave the play list (their clips are no longer playable) and
    // come back in their places on undo.
    async function moveToTrash(videos) {
        if (videos.length === 0 || !(await confirmTrash(videos.length))) return false;
        let moved;
        try {
            moved = new Set((await MoveVideosToTrash(videos.map((video) => video.id))) ?? []);
        } catch (error) {
            failed(error, 'selection.trashFailed');
            return false;
        }
        const before = plainList();
        const after = before.filter((record) => !moved.has(record.id));
        videoList.value = after;
        remember(translate('selection.trashed', { count: moved.size }), async () => {
            const stillThere = await RestoreVideosFromTrash([...moved]);
            if (plainList() === after) videoList.value = before;
            if (stillThere) ElMessage.warning(translate('selection.restoreFailed', { place: stillThere }));
            else ElMessage.success(translate('selection.restored'));
        });
        return true;
    }

    return {
        rate,
        setPortrait,
        addTag,
        removeTag,
        mergeTags,
        moveToTrash,
        undoLast,
        hasUndo: () => lastChange !== null,
    };
}
