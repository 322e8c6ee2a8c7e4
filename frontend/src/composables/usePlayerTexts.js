// Keeps the library's texts in the interface's language on the live
// player: its tooltips switch at once, and an error on show is told again
// in the new language.
import { watch } from 'vue';
import { currentLanguage } from '../i18n/index.js';
import { libraryLanguage } from '../playback/playerTexts.js';

const ERROR_CLASS = 'xgplayer-is-error';

export function usePlayerTexts(player) {
    let lastError = null;

    function switchLanguage(instance, code) {
        const language = libraryLanguage(code);
        if (instance.lang === language) return;
        instance.lang = language;
        const errorDisplay = instance.getPlugin('error');
        if (errorDisplay && instance.root?.classList.contains(ERROR_CLASS)) errorDisplay.handleError(lastError ?? {});
    }

    watch(player, (instance) => instance?.on('error', (error) => (lastError = error)));
    watch([player, currentLanguage], ([instance, code]) => instance && switchLanguage(instance, code));

    // The language a new player is built with.
    return { startLanguage: () => libraryLanguage(currentLanguage.value) };
}
