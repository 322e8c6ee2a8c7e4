// The current clip's tags as the category manager marks them, and one click
// on a chip to add or remove one. Tag ids are global: a tag offered in two
// categories is marked in both cards.
import { shallowRef, watch } from 'vue';
import { ElMessage } from 'element-plus';
import { AddTagToVideo, DeleteTagFromVideo, GetVideoTags } from '../api/appService.js';
import { latestRequest } from '../api/latestRequest.js';
import { translate } from '../i18n/index.js';

// currentVideo: a getter of the clip shown.
export function useClipTags(currentVideo) {
    const clipTags = shallowRef(new Set());
    // A later clip's tags must not be overwritten by an earlier answer that
    // arrives after them.
    const clipTagLoads = latestRequest();

    function loadClipTags(video) {
        clipTags.value = new Set();
        if (!video) {
            clipTagLoads.cancel();
            return;
        }
        clipTagLoads.run(() => GetVideoTags(video.id), {
            take: (tags) => (clipTags.value = new Set((tags ?? []).map((tag) => tag.id))),
            fail: (error) => console.error('Failed to load video tags:', error),
        });
    }

    watch(currentVideo, loadClipTags, { immediate: true });

    async function toggleClipTag(tag) {
        if (!currentVideo()) {
            ElMessage.warning(translate('category.playFirst'));
            return;
        }
        const video = currentVideo();
        const stillCurrent = () => currentVideo() === video;
        if (clipTags.value.has(tag.id)) {
            try {
                await DeleteTagFromVideo(video.id, tag.id);
                if (stillCurrent()) {
                    const next = new Set(clipTags.value);
                    next.delete(tag.id);
                    clipTags.value = next;
                }
            } catch (error) {
                console.error('Failed to remove tag from video:', error);
                ElMessage.error(translate('category.tagRemoveFailed'));
            }
        } else {
            try {
                await AddTagToVideo(video.id, tag.id);
                if (stillCurrent()) {
                    clipTags.value = new Set(clipTags.value).add(tag.id);
                }
            } catch (error) {
                console.error('Failed to add tag to video:', error);
                ElMessage.error(translate('category.tagAddFailed'));
            }
        }
    }

    return { clipTags, toggleClipTag };
}
