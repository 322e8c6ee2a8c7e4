// What the page knows of playing: per clip its saved position and length,
// play count and last play, and the resume choice. Read from the back end
// at start and after the history is cleared; between reads the player's own
// saves and counts keep it in step, so the pictures view follows at once.
import { reactive, ref } from 'vue';
import { CheckResumeClips, GetPlayMemory } from '../api/appService.js';
import { DEFAULT_RESUME_CHOICE, RESUME_CHOICES } from '../playback/playMemoryRules.js';

const byClip = reactive(new Map());
// Until the first read, no clip is shown as never played.
export const playMemoryKnown = ref(false);
export const resumeChoice = ref(DEFAULT_RESUME_CHOICE);

const emptyMemory = Object.freeze({ position: 0, length: 0, play_count: 0, last_played: 0 });

export function memoryOf(videoId) {
    return byClip.get(videoId) ?? emptyMemory;
}

export async function loadPlayMemory() {
    try {
        const list = (await GetPlayMemory()) ?? [];
        byClip.clear();
        for (const entry of list) {
            const { video_id: id, position, length, play_count: playCount, last_played: lastPlayed } = entry;
            byClip.set(id, { position, length, play_count: playCount, last_played: lastPlayed });
        }
        playMemoryKnown.value = true;
    } catch (error) {
        console.error('Failed to read play memory:', error);
    }
}

export async function loadResumeChoice() {
    try {
        const choice = await CheckResumeClips();
        if (RESUME_CHOICES.includes(choice)) resumeChoice.value = choice;
    } catch (error) {
        console.error('Failed to read resume choice:', error);
    }
}

function entryFor(videoId) {
    if (!byClip.has(videoId)) byClip.set(videoId, { ...emptyMemory });
    return byClip.get(videoId);
}

export function rememberPosition(videoId, position, length) {
    const entry = entryFor(videoId);
    entry.position = position;
    entry.length = length;
}

export function rememberPlay(videoId, playedAt = Math.floor(Date.now() / 1000)) {
    const entry = entryFor(videoId);
    entry.play_count += 1;
    entry.last_played = playedAt;
}

export function forgetPlayMemory() {
    byClip.clear();
}
