// How the playlist draws its rows: 'titles' (the default) or 'pictures'.
// The choice lives in the settings file; it is read once per page and then
// kept here, so the panel opens straight in the remembered view.
import { ref } from 'vue';
import { CheckPlaylistView, SetPlaylistView } from '../api/appService.js';

export const TITLES_VIEW = 'titles';
export const PICTURES_VIEW = 'pictures';

export const playlistView = ref(TITLES_VIEW);
let loading = null;
// A choice made while the stored one was on its way wins over it.
let chosenHere = false;

export function loadPlaylistView() {
    if (!loading) {
        loading = Promise.resolve()
            .then(() => CheckPlaylistView())
            .then((view) => {
                if (!chosenHere) {
                    playlistView.value = view === PICTURES_VIEW ? PICTURES_VIEW : TITLES_VIEW;
                }
            })
            .catch((error) => {
                loading = null;
                console.error('Failed to read playlist view:', error);
            });
    }
    return loading;
}

// Shows the new view at once; a failed save is logged and the view stays for this run.
export async function choosePlaylistView(view) {
    chosenHere = true;
    playlistView.value = view;
    try {
        await SetPlaylistView(view);
    } catch (error) {
        console.error('Failed to save playlist view:', error);
    }
}

// For tests: forget what was read.
export function resetPlaylistView() {
    playlistView.value = TITLES_VIEW;
    loading = null;
    chosenHere = false;
}
