// The playlist panel's first opening costs what no later one does: its code
// runs for the first time, and the engine draws its pieces for the first time
// (without a GPU that means building the drawing programs for them too). So,
// once the first screen is up and the user is not at work, the panel opens
// unseen a few times: at its own place, all but transparent, in the steps of
// a real opening (waiting for the list, then a list of rows), one frame
// each, and goes again. A click or a key stops it between steps, so the
// user's own opening waits for one step at most and then goes on as usual;
// one that comes before its time calls it off: the user is at work, and
// whatever they opened then had to be drawn the first time anyway.
// Once the user has the panel open, or a clip playing, it is not started
// (or not gone on with): the first opening is behind them, and a clip's
// frames should not share the machine with it.
import { defineComponent, h, provide, ref, render } from 'vue';
import { afterFirstScreen } from './afterFirstScreen.js';
import { PANEL_REHEARSAL } from './composables/usePanelOpening.js';
import { TITLES_VIEW, loadPlaylistView, playlistView } from './stores/playlistView.js';

// The script engine compiles what runs often: a few openings warm the
// code a later opening runs.
const ROUNDS = 3;
const SAMPLE_ROWS = 40;
const INPUT_EVENTS = ['pointerdown', 'keydown', 'click'];

const sampleRows = () =>
    Array.from({ length: SAMPLE_ROWS }, (_, index) => {
        const name = `clip ${String(index + 1).padStart(4, '0')}`;
        // Ids no clip has: nothing the panel asks about them is ever shown.
        return { id: -1 - index, title: name, path: `${name}.mp4`, rating: index % 6, portrait: false };
    });

const nextFrameDrawn = () => new Promise((drawn) => requestAnimationFrame(() => setTimeout(drawn, 0)));

export function rehearsePanel(app, Panel, { when = afterFirstScreen } = {}) {
    let stopped = false;
    let host = null;
    const takeAway = () => {
        if (!host) return;
        render(null, host);
        host.remove();
        host = null;
    };
    // The player's video element is there from the start; only a playing clip counts.
    const userGotThere = () =>
        [...document.querySelectorAll('.playlist-panel')].some((panel) => !host?.contains(panel)) ||
        [...document.querySelectorAll('video')].some((video) => !video.paused);
    const goOn = () => !stopped && !userGotThere();
    const stop = () => {
        stopped = true;
        for (const type of INPUT_EVENTS) globalThis.removeEventListener(type, stop, true);
        takeAway();
    };

    async function openOnce() {
        const rows = ref([]);
        const loading = ref(true);
        const Rehearsal = defineComponent({
            setup() {
                provide(PANEL_REHEARSAL, true);
                return () => h(Panel, { videos: rows.value, loading: loading.value });
            },
        });
        host = document.createElement('div');
        host.className = 'panel-rehearsal';
        host.setAttribute('aria-hidden', 'true');
        host.inert = true;
        host.style.cssText = 'position:fixed;inset:0;z-index:100;opacity:0.01;pointer-events:none';
        document.body.appendChild(host);
        const drawing = h(Rehearsal);
        drawing.appContext = app._context;
        render(drawing, host);
        await nextFrameDrawn();
        if (!goOn()) {
            takeAway();
            return;
        }
        // The pictures view would ask the back end for the sample's pictures.
        if (playlistView.value === TITLES_VIEW) rows.value = sampleRows();
        loading.value = false;
        await nextFrameDrawn();
        takeAway();
    }

    async function rehearse() {
        await loadPlaylistView();
        for (let round = 0; round < ROUNDS && goOn(); round++) {
            await openOnce();
            if (goOn()) await nextFrameDrawn();
        }
        stop();
    }

    for (const type of INPUT_EVENTS) globalThis.addEventListener(type, stop, true);
    when(() => {
        if (!goOn()) {
            stop();
            return;
        }
        rehearse().catch((error) => {
            stop();
            console.error('Panel rehearsal failed:', error);
        });
    });
    return stop;
}
