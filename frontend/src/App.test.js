import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';

vi.mock('./api/appService.js', () => ({
    CheckServerPort: vi.fn(async () => 19790),
    CheckVideoPath: vi.fn(),
    CheckLanguage: vi.fn(),
    SelectDirectory: vi.fn(),
    SaveAppVideoPath: vi.fn(),
    SetServerPort: vi.fn(),
    SetLanguage: vi.fn(),
    onBackendEvent: vi.fn(),
}));

import * as service from './api/appService.js';
import { applyLanguage, currentLanguage } from './i18n/index.js';
import App from './App.vue';
import SettingsDialog from './components/SettingsDialog.vue';

let wrapper;
let emitEvent;

async function start({ language, folder }) {
    const answer = (value) => async () => {
        if (value instanceof Error) throw value;
        return value;
    };
    vi.mocked(service.CheckLanguage).mockImplementation(answer(language));
    vi.mocked(service.CheckVideoPath).mockImplementation(answer(folder));
    vi.mocked(service.onBackendEvent).mockImplementation((name, callback) => {
        emitEvent = (eventName) => eventName === name && callback({ name: eventName, data: 8080 });
        return vi.fn();
    });
    vi.stubGlobal('fetch', vi.fn(async () => new Response('[]')));
    wrapper = mount(App, { global: { plugins: [ElementPlus] }, attachTo: document.body });
    await flushPromises();
}

const settingsOpen = () => wrapper.findComponent(SettingsDialog).props('modelValue');

afterEach(() => {
    wrapper?.unmount();
    document.body.innerHTML = '';
    vi.unstubAllGlobals();
    applyLanguage('zh-CN');
});

describe('start', () => {
    const cases = [
        ['no folder stored', { language: 'zh-CN', folder: '' }, { language: 'zh-CN', settings: true }],
        ['a folder and English stored', { language: 'en', folder: '/clips' }, { language: 'en', settings: false }],
        ['an unknown language stored', { language: 'fr', folder: '/clips' }, { language: 'zh-CN', settings: false }],
        ['both reads failing', { language: new Error('x'), folder: new Error('y') }, { language: 'zh-CN', settings: false }],
    ];
    it.each(cases)('%s', async (_name, stored, expected) => {
        await start(stored);
        expect(currentLanguage.value).toBe(expected.language);
        expect(settingsOpen()).toBe(expected.settings);
    });

    it('opens the settings when the back end reports a port conflict', async () => {
        await start({ language: 'zh-CN', folder: '/clips' });
        expect(service.onBackendEvent).toHaveBeenCalledWith('server-port-conflict', expect.any(Function));
        emitEvent('server-port-conflict');
        await flushPromises();
        expect(settingsOpen()).toBe(true);
    });
});
