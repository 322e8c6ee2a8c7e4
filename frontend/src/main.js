import { markStartup } from './startupMarks.js';
import { createApp } from 'vue';
import ElementPlus from 'element-plus';
import * as ElementPlusIcons from '@element-plus/icons-vue';
import './runtime.js';
import './theme.js';
import App from './App.vue';

const app = createApp(App);
for (const [name, icon] of Object.entries(ElementPlusIcons)) {
    app.component(name, icon);
}
// No locale: the library keeps its own English texts in every language.
app.use(ElementPlus);
app.mount('#app');
markStartup('app-mounted');
requestAnimationFrame(() => setTimeout(() => markStartup('first-frame'), 0));
