import { createApp } from 'vue'
import './runtime.js'
import App from './App.vue'

createApp(App).mount('#app')
