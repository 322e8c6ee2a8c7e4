// Whether the player library shows its controls: it hides them by a class on
// its root (after a while without the pointer, while a clip plays) and
// before any clip has started. Whatever else shows with the controls follows
// this.
import { onBeforeUnmount, ref, watch } from 'vue';

const HIDDEN_CLASSES = ['xgplayer-inactive', 'xgplayer-nostart'];

export function useControlsShown(player) {
    const controlsShown = ref(false);
    let observer = null;

    function read(root) {
        controlsShown.value = !HIDDEN_CLASSES.some((name) => root.classList.contains(name));
    }

    watch(player, (instance) => {
        observer?.disconnect();
        observer = null;
        const root = instance?.root;
        if (!root) {
            controlsShown.value = false;
            return;
        }
        read(root);
        observer = new MutationObserver(() => read(root));
        observer.observe(root, { attributes: true, attributeFilter: ['class'] });
    });

    onBeforeUnmount(() => observer?.disconnect());

    return { controlsShown };
}
