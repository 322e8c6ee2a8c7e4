import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';
import { defineComponent, h, nextTick, ref } from 'vue';

const bridge = vi.hoisted(() => ({ dropped: null }));
vi.mock('../api/desktopHooks.js', () => ({
    onFolderDropped: vi.fn((callback) => {
        bridge.dropped = callback;
        return () => {};
    }),
}));
vi.mock('../api/appService.js', () => ({
    CheckServerPort: vi.fn(async () => 19790),
    CheckVideoPath: vi.fn(async () => '/stored'),
    CheckLanguage: vi.fn(async () => 'en'),
    SelectDirectory: vi.fn(),
    SaveAppVideoPath: vi.fn(async () => null),
    SetServerPort: vi.fn(),
    SetLanguage: vi.fn(),
}));

import * as service from '../api/appService.js';
import { applyLanguage } from '../i18n/index.js';
import SettingsDialog from '../components/SettingsDialog.vue';
import { useFolderDrop } from './folderDrop.js';

let wrapper;
let showSettings;

// The root view's part in a drop: its settings dialog and the drop handling.
function mountRoot() {
    wrapper = mount(
        defineComponent({
            setup() {
                showSettings = ref(false);
                const { droppedFolder } = useFolderDrop(showSettings);
                return () =>
                    h(SettingsDialog, {
                        modelValue: showSettings.value,
                        'onUpdate:modelValue': (value) => {
                            showSettings.value = value;
                        },
                        proposedFolder: droppedFolder.value,
                    });
            },
        }),
        { global: { plugins: [ElementPlus] }, attachTo: document.body },
    );
}

const folderInput = () => document.querySelector('.settings-path input');
const warnings = () => [...document.querySelectorAll('.el-message--warning')].map((toast) => toast.textContent.trim());

afterEach(() => {
    wrapper?.unmount();
    document.body.innerHTML = '';
    applyLanguage('zh-CN');
    vi.clearAllMocks();
});

describe('a folder dropped on the window', () => {
    it('opens the settings with the folder in the field, after the stored folder has loaded, ready to confirm', async () => {
        mountRoot();
        bridge.dropped({ folder: '/home/me/holiday clips' });
        await flushPromises();
        expect(showSettings.value).toBe(true);
        expect(service.CheckVideoPath).toHaveBeenCalled();
        expect(folderInput().value).toBe('/home/me/holiday clips');
        document.querySelector('.settings-confirm').click();
        await flushPromises();
        expect(service.SaveAppVideoPath).toHaveBeenCalledWith('/home/me/holiday clips');
        expect(showSettings.value).toBe(false);
    });

    it('into an open dialog, replaces the folder in the field', async () => {
        mountRoot();
        showSettings.value = true;
        await flushPromises();
        expect(folderInput().value).toBe('/stored');
        bridge.dropped({ folder: '/elsewhere' });
        await nextTick();
        expect(folderInput().value).toBe('/elsewhere');
    });

    it('is forgotten once the dialog closes: the next opening shows the stored folder', async () => {
        mountRoot();
        bridge.dropped({ folder: '/dropped' });
        await flushPromises();
        showSettings.value = false;
        await flushPromises();
        showSettings.value = true;
        await flushPromises();
        expect(folderInput().value).toBe('/stored');
    });

    it.each([
        ['not-folder', 'That is not a folder'],
        ['several', 'Drop only one folder'],
        ['not-local', 'Only a folder on this computer can be used'],
        ['name-not-utf8', "This folder's name is not valid UTF-8: rename it and drop it again"],
        ['unheard-of', 'That is not a folder'],
    ])('refused as %s: a warning, no dialog', async (problem, message) => {
        applyLanguage('en');
        mountRoot();
        bridge.dropped({ problem });
        await flushPromises();
        expect(warnings()).toContain(message);
        expect(showSettings.value).toBe(false);
        expect(service.SaveAppVideoPath).not.toHaveBeenCalled();
    });
});
