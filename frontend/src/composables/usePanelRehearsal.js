// The first opening of the playlist panel paid for more than later ones: the
// first run of its code and of the library parts it draws, and the read of
// the remembered view (which, once answered, could switch the rows' view
// under the user's eyes). Once the play list is there and the first screen
// drawn, the view is read and the panel is drawn, with the play list of the
// moment and then with that list reloaded, in an element that is never in
// the page (a test or a person must never meet it there).
import { getCurrentInstance, h, onBeforeUnmount, render } from 'vue';
import { afterFirstScreen } from '../afterFirstScreen.js';
import { loadPlaylistView } from '../stores/playlistView.js';

// Early, so that a click soon after the first screen finds it done.
const REHEARSAL_AFTER_MS = 30;

// panelProps() gives the panel's properties as the root view would pass
// them; returns the function that starts the rehearsal.
export function usePanelRehearsal(panel, panelProps) {
    const { appContext } = getCurrentInstance();
    let done = false;
    let unmounted = false;
    onBeforeUnmount(() => (unmounted = true));

    async function rehearse() {
        if (unmounted) return;
        await loadPlaylistView();
        if (unmounted) return;
        const host = document.createElement('div');
        const props = panelProps();
        const draw = (videos) => {
            // Still loading: the rehearsal never counts as an opening.
            const drawing = h(panel, { ...props, videos, loading: true });
            drawing.appContext = appContext;
            render(drawing, host);
        };
        // Drawn with the list, then with the list as a reload brings it back.
        draw(props.videos);
        requestAnimationFrame(() => {
            if (!unmounted) draw([...props.videos]);
            requestAnimationFrame(() => render(null, host));
        });
    }

    return function rehearsePanel() {
        if (done) return;
        done = true;
        afterFirstScreen(rehearse, REHEARSAL_AFTER_MS);
    };
}
