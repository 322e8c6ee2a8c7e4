// Remembers where the current clip was left and counts its plays. When a
// clip becomes current its saved position is asked for, and once the player
// knows the clip's length the resume rule decides where it starts. While it
// plays the position is saved at most every SAVE_EVERY_MS, and at once on a
// pause (the boss screen pauses too), on another clip, at its end (as the
// start: it starts over next time) and when the page goes. The handlers of
// the player's frequent events only keep numbers; every save is a call the
// page does not wait for.
import { onBeforeUnmount, onMounted, watch } from 'vue';
import { CountPlay, GetPlayPosition, SavePlayPosition } from '../api/appService.js';
import { countedAfter, resumePoint } from '../playback/playMemoryRules.js';
import { rememberPlay, rememberPosition, resumeChoice } from '../stores/playMemory.js';
import { loadClipFacts } from '../stores/clipFacts.js';

export const SAVE_EVERY_MS = 5000;
const LONGEST_PLAY_STEP = 1.5; // a longer step between time updates is a seek

const lengthOf = (instance) => (Number.isFinite(instance?.duration) ? instance.duration : 0);

export function usePlayMemory(player, currentVideo) {
    let clip = null;
    let saveTimer = null;

    function newClip(video) {
        return {
            id: video.id,
            position: 0,
            length: 0,
            watched: 0,
            counted: false,
            ended: false,
            // Nothing is saved before the start is decided, so that leaving a
            // clip at once keeps the position it had.
            settled: false,
            stored: undefined, // the saved position once read
            lastSaved: null,
        };
    }

    function save() {
        if (!clip?.settled) return;
        const position = clip.ended ? 0 : Math.floor(clip.position);
        const length = Math.round(clip.length);
        if (position === clip.lastSaved) return;
        clip.lastSaved = position;
        rememberPosition(clip.id, position, length);
        SavePlayPosition(clip.id, position, length).catch((error) =>
            console.error('Failed to save play position:', error),
        );
    }

    function settle() {
        if (!clip || clip.settled || clip.stored === undefined || !(clip.length > 0)) return;
        clip.settled = true;
        const start = resumePoint({ choice: resumeChoice.value, length: clip.length, position: clip.stored });
        const instance = player.value;
        if (start > 0 && instance) {
            instance.currentTime = start;
            clip.position = start;
        }
    }

    function takeClip(video) {
        save();
        clip = video ? newClip(video) : null;
        if (!clip) return;
        const taken = clip;
        if (resumeChoice.value === 'never') {
            taken.stored = 0;
            return;
        }
        GetPlayPosition(taken.id)
            .then((saved) => {
                taken.stored = Number(saved?.position) || 0;
            })
            .catch((error) => {
                taken.stored = 0;
                console.error('Failed to read play position:', error);
            })
            .finally(() => {
                if (clip === taken) settle();
            });
    }

    function onLoadedMetadata() {
        if (!clip) return;
        clip.length = lengthOf(player.value);
        settle();
    }

    function onTimeUpdate() {
        const instance = player.value;
        if (!clip || !instance) return;
        const now = instance.currentTime;
        const step = now - clip.position;
        if (step > 0 && step < LONGEST_PLAY_STEP && !instance.paused) clip.watched += step;
        clip.position = now;
        if (!clip.length) clip.length = lengthOf(instance);
        if (!clip.counted && clip.settled && clip.watched >= countedAfter(clip.length)) {
            clip.counted = true;
            const counted = clip.id;
            CountPlay(counted, Math.round(clip.watched))
                .then(() => {
                    rememberPlay(counted);
                    // Kept for the next sort; the list in play keeps its order.
                    loadClipFacts();
                })
                .catch((error) => console.error('Failed to count play:', error));
        }
    }

    function stopSaving() {
        clearInterval(saveTimer);
        saveTimer = null;
    }

    function onPlay() {
        if (clip?.ended) {
            // Played again after its end: a new play from the start.
            clip.ended = false;
            clip.watched = 0;
            clip.counted = false;
        }
        saveTimer ??= setInterval(save, SAVE_EVERY_MS);
    }

    function onPause() {
        stopSaving();
        save();
    }

    function onEnded() {
        stopSaving();
        if (!clip) return;
        clip.ended = true;
        save();
    }

    const events = {
        loadedmetadata: onLoadedMetadata,
        timeupdate: onTimeUpdate,
        play: onPlay,
        pause: onPause,
        ended: onEnded,
    };

    watch(player, (instance, previous) => {
        for (const [name, handler] of Object.entries(events)) previous?.off?.(name, handler);
        for (const [name, handler] of Object.entries(events)) instance?.on(name, handler);
    });

    // Another record (by identity) loads anew in the player, as another
    // clip. Registered before the player's own watch, so the clip that goes
    // is saved before the next one loads.
    watch(currentVideo, (video) => takeClip(video?.url ? video : null));

    function onPageHidden() {
        if (document.visibilityState !== 'visible') save();
    }

    onMounted(() => {
        window.addEventListener('pagehide', save);
        window.addEventListener('beforeunload', save);
        document.addEventListener('visibilitychange', onPageHidden);
    });
    onBeforeUnmount(() => {
        stopSaving();
        save();
        window.removeEventListener('pagehide', save);
        window.removeEventListener('beforeunload', save);
        document.removeEventListener('visibilitychange', onPageHidden);
    });
}
