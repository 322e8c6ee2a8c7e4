import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus, { ElMessage } from 'element-plus';
import { nextTick } from 'vue';

vi.mock('../api/appService.js', () => ({
    CheckServerPort: vi.fn(),
    CheckVideoPath: vi.fn(),
    CheckLanguage: vi.fn(),
    SelectDirectory: vi.fn(),
    SaveAppVideoPath: vi.fn(),
    SetServerPort: vi.fn(),
    SetLanguage: vi.fn(),
    CheckResumeClips: vi.fn(),
    SetResumeClips: vi.fn(),
    ClearPlayHistory: vi.fn(),
}));

import * as service from '../api/appService.js';
import { applyLanguage, currentLanguage } from '../i18n/index.js';
import SettingsDialog from './SettingsDialog.vue';
import { memoryOf, rememberPlay, resumeChoice } from '../stores/playMemory.js';

let wrapper;
let calls;
let memoryCalls; // the resume choice and the history, kept apart from the three settings

// The back end as the dialog sees it: stored values and a log of every call.
function backEnd({
    port = 19790,
    folder = '/clips',
    language = 'zh-CN',
    resume = 'longer_than_a_minute',
    failing = {},
} = {}) {
    calls = [];
    memoryCalls = [];
    const memoryAnswer = (name, value) =>
        vi.mocked(service[name]).mockImplementation(async (...args) => {
            memoryCalls.push([name, ...args]);
            if (failing[name] !== undefined) throw failing[name];
            return value;
        });
    memoryAnswer('CheckResumeClips', resume);
    memoryAnswer('SetResumeClips', null);
    memoryAnswer('ClearPlayHistory', null);
    const answer = (name, value) =>
        vi.mocked(service[name]).mockImplementation(async (...args) => {
            calls.push([name, ...args]);
            if (failing[name] !== undefined) {
                throw failing[name];
            }
            return typeof value === 'function' ? value(...args) : value;
        });
    answer('CheckServerPort', port);
    answer('CheckVideoPath', folder);
    answer('CheckLanguage', language);
    answer('SelectDirectory', '/picked');
    answer('SaveAppVideoPath', undefined);
    answer('SetServerPort', undefined);
    answer('SetLanguage', undefined);
}

async function openDialog() {
    wrapper = mount(SettingsDialog, {
        props: { modelValue: false, 'onUpdate:modelValue': (value) => wrapper.setProps({ modelValue: value }) },
        // The real transition, so that the dialog reports its closing as it does in the window.
        global: { plugins: [ElementPlus], stubs: { transition: false } },
        attachTo: document.body,
    });
    await wrapper.setProps({ modelValue: true });
    await flushPromises();
}

const dialogOpen = () => wrapper.props('modelValue');
const portInput = () => document.querySelector('.settings-port input');
const folderInput = () => document.querySelector('.settings-path input');
const toasts = () =>
    [...document.querySelectorAll('.el-message')].map((toast) => [
        ['success', 'error', 'warning', 'info'].find((kind) => toast.classList.contains(`el-message--${kind}`)),
        toast.textContent.trim(),
    ]);
const storingCalls = () =>
    calls.filter(([name]) => ['SaveAppVideoPath', 'SetServerPort', 'SetLanguage'].includes(name));

async function typePort(text) {
    const input = portInput();
    input.value = text;
    input.dispatchEvent(new Event('input'));
    input.dispatchEvent(new Event('change'));
    await flushPromises();
}

async function chooseFolder() {
    document.querySelector('.settings-select-dir').click();
    await flushPromises();
}

async function chooseLanguage(displayName) {
    document.querySelector('.settings-language .el-select__wrapper').click();
    await flushPromises();
    const option = [...document.querySelectorAll('.el-select-dropdown__item')].find(
        (item) => item.textContent.trim() === displayName,
    );
    option.click();
    await flushPromises();
}

function clickOn(element) {
    for (const type of ['mousedown', 'mouseup', 'click']) {
        element.dispatchEvent(new MouseEvent(type, { bubbles: true }));
    }
}

async function confirm() {
    document.querySelector('.settings-confirm').click();
    await flushPromises();
}

beforeEach(() => {
    applyLanguage('zh-CN');
    vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(async () => {
    wrapper?.unmount();
    ElMessage.closeAll();
    await nextTick();
    document.body.innerHTML = '';
    vi.restoreAllMocks();
});

describe('opening', () => {
    it('loads port, folder and language one after the other into the form', async () => {
        backEnd({ port: 8080, folder: '/videos', language: 'ja' });
        await openDialog();
        expect(calls.map(([name]) => name)).toEqual(['CheckServerPort', 'CheckVideoPath', 'CheckLanguage']);
        expect(portInput().value).toBe('8080');
        expect(folderInput().value).toBe('/videos');
        expect(document.querySelector('.settings-language').textContent).toContain('日本語');
    });

    it('keeps a setting whose load fails and still runs the later loads, silently', async () => {
        backEnd({ folder: '/videos', language: 'en', failing: { CheckServerPort: new Error('bridge down') } });
        await openDialog();
        expect(calls.map(([name]) => name)).toEqual(['CheckServerPort', 'CheckVideoPath', 'CheckLanguage']);
        expect(portInput().value).toBe('19790');
        expect(folderInput().value).toBe('/videos');
        expect(toasts()).toEqual([]);
    });

    it('shows the labels and lists the languages with their own names, in order', async () => {
        backEnd();
        await openDialog();
        const labels = [...document.querySelectorAll('.settings-label')].map((label) => label.textContent);
        expect(labels).toEqual(['视频服务端口', '本地视频目录路径', '使用语言']);
        document.querySelector('.settings-language .el-select__wrapper').click();
        await flushPromises();
        const options = [...document.querySelectorAll('.el-select-dropdown__item')].map((item) =>
            item.textContent.trim(),
        );
        expect(options).toEqual(['简体中文', '繁體中文', 'English', '日本語', '한국어']);
    });
});

describe('choosing a folder', () => {
    const cases = [
        ['an accepted folder fills the field', { answer: '/picked' }, '/picked', []],
        ['a cancelled chooser keeps the field', { answer: '' }, '/clips', []],
        ['a failing chooser keeps the field and says so', { fail: true }, '/clips', [['error', '目录选择失败']]],
    ];
    it.each(cases)('%s', async (_name, { answer, fail }, expectedFolder, expectedToasts) => {
        backEnd({ failing: fail ? { SelectDirectory: new Error('no window') } : {} });
        if (!fail) {
            vi.mocked(service.SelectDirectory).mockResolvedValue(answer);
        }
        await openDialog();
        await chooseFolder();
        expect(folderInput().value).toBe(expectedFolder);
        expect(toasts()).toEqual(expectedToasts);
    });

    it('opens the chooser from a click on the field too', async () => {
        backEnd();
        await openDialog();
        document.querySelector('.settings-path input').click();
        await flushPromises();
        expect(folderInput().value).toBe('/picked');
    });
});

describe('confirmation', () => {
    const cases = [
        {
            name: 'nothing changed',
            stored: {},
            act: async () => {},
            calls: [],
            toasts: [],
            saved: 0,
            open: false,
            language: 'zh-CN',
        },
        {
            name: 'language only',
            stored: {},
            act: () => chooseLanguage('English'),
            calls: [['SetLanguage', 'en']],
            toasts: [],
            saved: 0,
            open: false,
            language: 'en',
        },
        {
            name: 'folder and language: the folder toast keeps the old language',
            stored: {},
            act: async () => {
                await chooseFolder();
                await chooseLanguage('English');
            },
            calls: [
                ['SaveAppVideoPath', '/picked'],
                ['SetLanguage', 'en'],
            ],
            toasts: [['success', '视频目录设置成功，系统将自动扫描']],
            saved: 1,
            open: false,
            language: 'en',
        },
        {
            name: 'folder and port, in that order, one saved event',
            stored: {},
            act: async () => {
                await chooseFolder();
                await typePort('8080');
            },
            calls: [
                ['SaveAppVideoPath', '/picked'],
                ['SetServerPort', 8080],
            ],
            toasts: [
                ['success', '视频目录设置成功，系统将自动扫描'],
                ['success', '端口已改为 8080，服务已重新监听'],
            ],
            saved: 1,
            open: false,
            language: 'zh-CN',
        },
        {
            name: 'the port that failed, entered again, stores nothing',
            stored: { port: 8080 },
            act: () => typePort('8080'),
            calls: [],
            toasts: [],
            saved: 0,
            open: false,
            language: 'zh-CN',
        },
        {
            name: 'an emptied port is invalid',
            stored: {},
            act: async () => {
                await chooseFolder();
                await typePort('');
            },
            calls: [],
            toasts: [['error', '端口号需为 1-65535 的整数']],
            saved: 0,
            open: true,
            language: 'zh-CN',
        },
        {
            name: 'a fractional port is invalid',
            stored: {},
            act: () => typePort('80.5'),
            calls: [],
            toasts: [['error', '端口号需为 1-65535 的整数']],
            saved: 0,
            open: true,
            language: 'zh-CN',
        },
        {
            name: 'a port beyond the limit becomes the limit',
            stored: {},
            act: () => typePort('70000'),
            calls: [['SetServerPort', 65535]],
            toasts: [['success', '端口已改为 65535，服务已重新监听']],
            saved: 1,
            open: false,
            language: 'zh-CN',
        },
        {
            name: 'no folder chosen while none is stored',
            stored: { folder: '' },
            act: () => chooseLanguage('English'),
            calls: [],
            toasts: [['error', '请选择目录']],
            saved: 0,
            open: true,
            language: 'zh-CN',
        },
        {
            name: 'a failing port store after the folder was stored',
            stored: { failing: { SetServerPort: new Error('write config.yaml: permission denied') } },
            act: async () => {
                await chooseFolder();
                await typePort('8080');
                await chooseLanguage('English');
            },
            calls: [
                ['SaveAppVideoPath', '/picked'],
                ['SetServerPort', 8080],
            ],
            toasts: [
                ['success', '视频目录设置成功，系统将自动扫描'],
                ['error', 'write config.yaml: permission denied'],
            ],
            saved: 0,
            open: true,
            language: 'zh-CN',
        },
        {
            name: 'a failure without text shows the port failure text',
            stored: { failing: { SetLanguage: new Error('') } },
            act: () => chooseLanguage('English'),
            calls: [['SetLanguage', 'en']],
            toasts: [['error', '端口设置失败']],
            saved: 0,
            open: true,
            language: 'zh-CN',
        },
    ];

    it.each(cases)(
        '$name',
        async ({ stored, act, calls: expectedCalls, toasts: expectedToasts, saved, open, language }) => {
            backEnd(stored);
            await openDialog();
            await act();
            await confirm();
            expect(storingCalls()).toEqual(expectedCalls);
            expect(toasts()).toEqual(expectedToasts);
            expect(wrapper.emitted('saved') ?? []).toHaveLength(saved);
            expect(dialogOpen()).toBe(open);
            expect(currentLanguage.value).toBe(language);
        },
    );

    it('logs a failed store and stores the folder again on the next confirmation', async () => {
        backEnd({ failing: { SetServerPort: new Error('disk full') } });
        await openDialog();
        await chooseFolder();
        await typePort('8080');
        await confirm();
        expect(console.error).toHaveBeenCalledWith(
            'Failed to save settings:',
            expect.objectContaining({ message: 'disk full' }),
        );
        expect(folderInput().value).toBe('/picked');
        expect(portInput().value).toBe('8080');
        await confirm();
        expect(storingCalls().filter(([name]) => name === 'SaveAppVideoPath')).toHaveLength(2);
    });

    it('switches its own texts to the new language', async () => {
        backEnd();
        await openDialog();
        await chooseLanguage('English');
        await confirm();
        await wrapper.setProps({ modelValue: true });
        await flushPromises();
        expect(document.querySelector('.el-dialog__title').textContent).toBe('Settings');
        expect(document.querySelector('.settings-confirm').textContent.trim()).toBe('OK');
    });
});

describe('closing', () => {
    const cases = [
        ['Cancel', () => document.querySelector('.settings-cancel').click(), false],
        ['the close mark', () => document.querySelector('.el-dialog__headerbtn').click(), false],
        ['a click on the overlay', () => clickOn(document.querySelector('.el-overlay-dialog')), false],
        [
            'Escape in the port field',
            () => portInput().dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })),
            false,
        ],
        [
            'Escape on the Cancel button',
            () =>
                document
                    .querySelector('.settings-cancel')
                    .dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })),
            true,
        ],
        [
            'Escape on the page',
            () => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })),
            true,
        ],
    ];
    it.each(cases)('%s', async (_name, act, stillOpen) => {
        backEnd();
        await openDialog();
        await chooseFolder();
        act();
        await new Promise((resolve) => setTimeout(resolve, 100));
        await flushPromises();
        expect(dialogOpen()).toBe(stillOpen);
        expect(storingCalls()).toEqual([]);
    });
});

describe('play memory', () => {
    async function chooseResume(text) {
        document.querySelector('.settings-resume .el-select__wrapper').click();
        await flushPromises();
        const option = [...document.querySelectorAll('.el-select-dropdown__item')].find(
            (item) => item.textContent.trim() === text,
        );
        option.click();
        await flushPromises();
    }

    async function answerConfirmation(choice) {
        await flushPromises();
        const target = {
            confirm: '.el-message-box__btns .el-button--primary',
            cancel: '.el-message-box__btns .el-button:not(.el-button--primary)',
        }[choice];
        document.querySelector('.el-message-box').querySelector(target).click();
        await flushPromises();
        await new Promise((resolve) => setTimeout(resolve, 0));
        await flushPromises();
    }

    const clearHistory = async () => {
        document.querySelector('.settings-clear-history').click();
        await flushPromises();
    };

    beforeEach(() => {
        applyLanguage('en');
        resumeChoice.value = 'longer_than_a_minute';
    });

    it('shows the stored resume choice and stores another on confirmation, without a saved event', async () => {
        backEnd({ resume: 'always' });
        await openDialog();
        const row = document.querySelector('.settings-resume').closest('.settings-row');
        expect(row.querySelector('.resume-label').textContent.trim()).toBe('Resume clips');
        expect(document.querySelector('.settings-resume').textContent).toContain('Always');
        await chooseResume('Never');
        await confirm();
        expect(memoryCalls).toEqual([['CheckResumeClips'], ['SetResumeClips', 'never']]);
        expect(resumeChoice.value).toBe('never');
        expect(wrapper.emitted('saved')).toBeUndefined();
        expect(dialogOpen()).toBe(false);
        expect(storingCalls()).toEqual([]);
    });

    it('offers the three choices in order and stores nothing when unchanged', async () => {
        backEnd();
        await openDialog();
        document.querySelector('.settings-resume .el-select__wrapper').click();
        await flushPromises();
        const texts = [...document.querySelectorAll('.el-select-dropdown__item')].map((item) =>
            item.textContent.trim(),
        );
        expect(texts.slice(-3)).toEqual(['Longer than a minute', 'Always', 'Never']);
        await confirm();
        expect(memoryCalls).toEqual([['CheckResumeClips']]);
    });

    it.each([
        ['cancel', [['CheckResumeClips']], [], 1],
        ['confirm', [['CheckResumeClips'], ['ClearPlayHistory']], [['success', 'Play history cleared']], 0],
    ])('clearing the history, answered with %s', async (choice, expectedCalls, expectedToasts, count) => {
        backEnd();
        rememberPlay(42);
        await openDialog();
        await clearHistory();
        const box = document.querySelector('.el-message-box');
        expect(box.textContent).toContain('Forget every saved position, play count and play date?');
        await answerConfirmation(choice);
        expect(memoryCalls).toEqual(expectedCalls);
        expect(toasts()).toEqual(expectedToasts);
        expect(memoryOf(42).play_count).toBe(count);
        expect(dialogOpen()).toBe(true);
    });

    it('a failed clearing keeps what the page knows and says so', async () => {
        backEnd({ failing: { ClearPlayHistory: new Error('database is locked') } });
        rememberPlay(43);
        await openDialog();
        await clearHistory();
        await answerConfirmation('confirm');
        expect(toasts()).toEqual([['error', 'Failed to clear play history']]);
        expect(console.error).toHaveBeenCalledWith('Failed to clear play history:', expect.any(Error));
        expect(memoryOf(43).play_count).toBe(1);
    });
});
