// The page's side of the window's hang guard. The shell asks the page where
// it stands about once a second (window.__tesselPageState); a page that
// stops answering is replaced by a new one, and the shell hands the new page
// the last answer (window.__tesselRestorePage), which puts the clip, its
// position, its pause and the open playlist panel back as far as the
// library still has them.

const LIST_WAIT_MS = 30000;
const PLAYER_WAIT_MS = 20000;
const POLL_MS = 100;
const CLOSE_ENOUGH_S = 1; // the player's own resume may land there already

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(predicate, ms) {
    for (const end = Date.now() + ms; Date.now() < end; await sleep(POLL_MS)) {
        const value = predicate();
        if (value) return value;
    }
    return null;
}

export function usePageRecovery({ currentVideo, showPlaylist, plainList, makeCurrent, videoElement }) {
    function pageState() {
        const element = videoElement();
        const position = Number(element?.currentTime);
        return {
            clipId: currentVideo.value?.id ?? null,
            position: Number.isFinite(position) ? position : 0,
            paused: element ? element.paused : true,
            panel: showPlaylist.value,
        };
    }

    async function putPosition(state) {
        const element = await until(() => {
            const shown = videoElement();
            return shown && shown.readyState >= 2 && shown;
        }, PLAYER_WAIT_MS);
        if (!element) return;
        // Set again should the player's own resume come after.
        for (let round = 0; round < 2; round++) {
            if (Math.abs(element.currentTime - state.position) > CLOSE_ENOUGH_S) element.currentTime = state.position;
            if (state.paused) element.pause();
            await sleep(500);
        }
    }

    async function restorePage(state) {
        if (!state || typeof state !== 'object') return;
        if (state.panel) showPlaylist.value = true;
        if (state.clipId === null || state.clipId === undefined) return;
        const clip = await until(() => plainList().find((video) => video.id === state.clipId), LIST_WAIT_MS);
        if (!clip) return;
        makeCurrent(clip);
        if (Number(state.position) > 0 || state.paused) await putPosition(state);
    }

    globalThis.__tesselPageState = pageState;
    globalThis.__tesselRestorePage = restorePage;
}
