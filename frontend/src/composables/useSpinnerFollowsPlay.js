// The library's loading spinner goes once the picture plays on. xgplayer
// shows it 200 ms after a "waiting" and takes it away on "canplay",
// "playing", "seeked", or on a "timeupdate" with a ready state above
// "current data". After a seek this engine (WebKitGTK with GStreamer) keeps
// the ready state at "current data" while the clip plays, so a "waiting"
// that came after "seeked" left the spinner over a playing picture for
// good. Here the time moving on between two updates, neither paused nor
// seeking, counts as playing: a real stall stops the time and keeps it.
import { onBeforeUnmount, watch } from 'vue';

const LOADING_CLASS = 'xgplayer-isloading';

export function useSpinnerFollowsPlay(player) {
    let watched = null;
    let lastTime = null;

    const forgetTime = () => {
        lastTime = null;
    };

    function onTimeUpdate() {
        const instance = watched;
        const media = instance?.media;
        if (!media) return;
        const time = media.currentTime;
        const playedOn = lastTime !== null && time > lastTime && !media.paused && !media.seeking;
        lastTime = time;
        if (!playedOn) return;
        // The library's own timer would show the spinner again a moment later.
        if (instance.waitTimer) {
            clearTimeout(instance.waitTimer);
            instance.waitTimer = null;
        }
        if (instance.hasClass(LOADING_CLASS)) instance.removeClass(LOADING_CLASS);
    }

    function stopWatching() {
        watched?.off('timeupdate', onTimeUpdate);
        watched?.off('seeking', forgetTime);
        watched = null;
        forgetTime();
    }

    watch(player, (instance) => {
        stopWatching();
        if (!instance) return;
        watched = instance;
        instance.on('timeupdate', onTimeUpdate);
        // A seek's jump is no playing on.
        instance.on('seeking', forgetTime);
    });

    onBeforeUnmount(stopWatching);
}
