// The root view's side of the desktop's media controls and idle inhibit. It
// reports the playback state to the back end whenever it changes, and applies
// what the desktop asks for (media keys, the panel's player controls) with the
// control bar's rules: previous and next only when their buttons are enabled,
// Play with no clip chosen starts the play list's first clip, and nothing that would show or start a clip while the boss screen hides it.
import { onBeforeUnmount, toRaw, watch } from 'vue';
import { ReportPlayback, onMediaControl } from '../api/desktopHooks.js';
import { translate } from '../i18n/index.js';
import { stepButtonStates } from '../playback/playOrder.js';
import { memoryOf } from '../stores/playMemory.js';

// Reports within this time are sent as one: the end of a clip and the start
// of the next then read as playing on, and the screen stays inhibited.
const REPORT_DELAY_MS = 50;
// While a clip plays its position is sent now and then; the back end runs it
// on between reports.
const POSITION_REPORT_MS = 2000;

const MEDIA_EVENTS = [
    'play',
    'pause',
    'ended',
    'seeked',
    'durationchange',
    'volumechange',
    'ratechange',
    'emptied',
    'loadedmetadata',
    'playing',
    'waiting',
];

function finiteOr(value, fallback) {
    const number = Number(value);
    return Number.isFinite(number) ? number : fallback;
}

function clamp(value, low, high) {
    return Math.min(high, Math.max(low, value));
}

// How often and when a clip was played; nothing for a clip never played.
function playsOf(video) {
    const { play_count: playCount, last_played: lastPlayed } = memoryOf(video.id);
    return playCount > 0 || lastPlayed > 0 ? { play_count: playCount, last_played: lastPlayed } : {};
}

// What the back end reads: see MediaSession.ReportPlayback.
export function playbackReport({ player, currentVideo, videoList, bossScreen }) {
    const instance = player?.player;
    const duration = finiteOr(instance?.duration, 0);
    const { prevDisabled, nextDisabled } = stepButtonStates(videoList, currentVideo);
    const volume = instance ? (instance.muted ? 0 : clamp(finiteOr(instance.volume, 1), 0, 1)) : 1;
    const rate = finiteOr(instance?.playbackRate, 1);
    return {
        clip: currentVideo
            ? {
                  id: currentVideo.id,
                  title: String(currentVideo.title ?? ''),
                  file_path: String(currentVideo.file_path ?? ''),
                  ...playsOf(currentVideo),
              }
            : null,
        playing: Boolean(player?.isPlaying?.()),
        position: Math.max(0, finiteOr(instance?.currentTime, 0)),
        duration: duration > 0 ? duration : null,
        volume,
        rate: rate > 0 ? rate : 1,
        // With no clip chosen, Play starts the list's first.
        canPlay: Boolean(currentVideo) || (videoList?.length ?? 0) > 0,
        canNext: !nextDisabled,
        canPrevious: !prevDisabled,
        boss: Boolean(bossScreen),
        inhibitReason: translate('control.keepAwake'),
    };
}

export function useDesktopMediaSession({
    playerRef,
    currentVideo,
    videoList,
    showBossScreen,
    wasPlayingBeforeBoss,
    playNext,
    playPrevious,
    playFirst = () => {},
}) {
    let timer = null;
    let inFlight = false;
    let sendAgain = false;
    let lastSentAt = 0;
    let detachPlayer = () => {};

    // One report at a time, so that they arrive in order.
    async function send() {
        timer = null;
        if (inFlight) {
            sendAgain = true;
            return;
        }
        inFlight = true;
        lastSentAt = Date.now();
        try {
            await ReportPlayback(
                playbackReport({
                    player: playerRef.value,
                    currentVideo: currentVideo.value,
                    // Plain records: a search through the reactive list of a big
                    // library would stall the page at every report.
                    videoList: toRaw(videoList.value),
                    bossScreen: showBossScreen.value,
                }),
            );
        } catch (error) {
            console.error('Failed to report playback:', error);
        } finally {
            inFlight = false;
            if (sendAgain) {
                sendAgain = false;
                scheduleReport();
            }
        }
    }

    function scheduleReport() {
        if (timer === null) timer = setTimeout(send, REPORT_DELAY_MS);
    }

    function onTimeUpdate() {
        if (Date.now() - lastSentAt >= POSITION_REPORT_MS) scheduleReport();
    }

    function attach(instance) {
        detachPlayer();
        detachPlayer = () => {};
        if (!instance || typeof instance.on !== 'function') return;
        for (const name of MEDIA_EVENTS) instance.on(name, scheduleReport);
        instance.on('timeupdate', onTimeUpdate);
        detachPlayer = () => {
            for (const name of MEDIA_EVENTS) instance.off?.(name, scheduleReport);
            instance.off?.('timeupdate', onTimeUpdate);
        };
        scheduleReport();
    }

    function pause() {
        playerRef.value?.pausePlayback?.();
        // Asked to pause under the boss screen: leaving it does not resume.
        if (showBossScreen.value) wasPlayingBeforeBoss.value = false;
    }

    // With no clip chosen, Play starts the play list's first.
    function play() {
        if (showBossScreen.value) return;
        if (!currentVideo.value) playFirst();
        else playerRef.value?.resumePlayback?.();
    }

    function seekTo(seconds) {
        const instance = playerRef.value?.player;
        if (!instance || !currentVideo.value || !Number.isFinite(seconds)) return;
        const duration = finiteOr(instance.duration, 0);
        instance.currentTime = duration > 0 ? clamp(seconds, 0, duration) : Math.max(0, seconds);
    }

    function applyControl({ action, value }) {
        const player = playerRef.value;
        const instance = player?.player;
        const buttons = stepButtonStates(toRaw(videoList.value), currentVideo.value);
        switch (action) {
            case 'play':
                play();
                break;
            case 'pause':
                pause();
                break;
            case 'play-pause':
                if (showBossScreen.value) break;
                if (player?.isPlaying?.()) pause();
                else play();
                break;
            case 'stop':
                pause();
                seekTo(0);
                break;
            case 'next':
                if (!showBossScreen.value && !buttons.nextDisabled) playNext();
                break;
            case 'previous':
                if (!showBossScreen.value && !buttons.prevDisabled) playPrevious();
                break;
            case 'seek':
                seekTo(finiteOr(instance?.currentTime, 0) + Number(value));
                break;
            case 'set-position':
                seekTo(Number(value));
                break;
            case 'volume':
                if (instance && Number.isFinite(Number(value))) {
                    instance.volume = clamp(Number(value), 0, 1);
                    if (instance.volume > 0) instance.muted = false;
                }
                break;
            case 'rate':
                if (instance && Number(value) > 0) instance.playbackRate = Number(value);
                break;
            default:
                return;
        }
        scheduleReport();
    }

    const stopListening = onMediaControl(applyControl);
    const stopWatchingPlayer = watch(() => playerRef.value?.player, attach, { immediate: true });
    const stopWatchingState = watch(() => [currentVideo.value, videoList.value, showBossScreen.value], scheduleReport);
    // A play counted, or the history cleared, changes what the desktop shows of the clip.
    const stopWatchingMemory = watch(() => {
        const memory = currentVideo.value ? memoryOf(currentVideo.value.id) : null;
        return [memory?.play_count, memory?.last_played];
    }, scheduleReport);
    scheduleReport();

    onBeforeUnmount(() => {
        stopListening();
        stopWatchingPlayer();
        stopWatchingState();
        stopWatchingMemory();
        detachPlayer();
        clearTimeout(timer);
    });

    return { applyControl, scheduleReport };
}
