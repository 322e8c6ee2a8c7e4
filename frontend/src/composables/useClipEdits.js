// Changes the user makes to the current clip's record from the control bar
// or the keys: its rating and its orientation, saved through the service.
import { ElMessage } from 'element-plus';
import { UpdateVideoOrientation, UpdateVideoQuality } from '../api/appService.js';
import { translate } from '../i18n/index.js';

export function useClipEdits({ currentVideo, videoList, plainList, playerRef }) {
    async function rateVideo(rating) {
        const video = currentVideo.value;
        if (!video) return;
        video.quality_score = rating;
        try {
            await UpdateVideoQuality(video.id, rating);
        } catch (error) {
            console.error('Failed to update video quality', error);
            ElMessage.error(translate('rating.saveFailed'));
            return;
        }
        ElMessage.success(translate('rating.saved'));
        // Changed through the reactive list, so that the rows show the new rating.
        const position = plainList().findIndex((record) => record.id === video.id);
        if (position >= 0) videoList.value[position].quality_score = rating;
    }

    async function toggleOrientation() {
        const player = playerRef.value;
        if (!player || typeof player.toggleOrientation !== 'function') return;
        const portrait = player.toggleOrientation();
        const video = currentVideo.value;
        if (!video) return;
        const vertical = portrait ? 1 : 0;
        video.vertical_screen = vertical;
        try {
            await UpdateVideoOrientation(video.id, vertical);
        } catch (error) {
            console.error('Failed to update video orientation', error);
        }
    }

    return { rateVideo, toggleOrientation };
}
