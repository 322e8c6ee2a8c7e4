import { markStartup } from './startupMarks.js';
import { afterFirstScreen } from './afterFirstScreen.js';
import { createApp } from 'vue';
import './runtime.js';
import { elementComponents } from './elementParts.js';
import './theme.js';
import App from './App.vue';
import Playlist from './components/Playlist.vue';
import { rehearsePanel } from './panelRehearsal.js';

const app = createApp(App);
// The library's parts that the first screen uses are there at once.
for (const component of elementComponents) app.use(component);
app.mount('#app');
markStartup('app-mounted');

// The whole library (with its default options; no locale: it keeps its own
// English texts in every language) and every icon of its icon set under
// the icon's own name come a while after the first screen has been drawn.
async function installWholeLibrary() {
    const [{ default: ElementPlus }, { icons }] = await Promise.all([
        import('element-plus/es/defaults.mjs'),
        import('@element-plus/icons-vue/global'),
    ]);
    for (const [name, icon] of Object.entries(icons)) {
        if (!app.component(name)) app.component(name, icon);
    }
    app.use(ElementPlus);
}

requestAnimationFrame(() => setTimeout(() => markStartup('first-frame'), 0));
const stopPanelRehearsal = rehearsePanel(app, Playlist);
// A window scenario that needs the engine as it is before any panel was drawn
// stops the rehearsal here.
if (globalThis.window) globalThis.window.__tesselPanelRehearsal = Object.freeze({ stop: stopPanelRehearsal });
afterFirstScreen(installWholeLibrary);
