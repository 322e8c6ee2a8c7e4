import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from '@vue/test-utils';
import { defineComponent, h } from 'vue';

vi.mock('element-plus', () => ({ ElMessage: { error: vi.fn() } }));

import { ElMessage } from 'element-plus';
import { emit } from '../runtime.js';
import { applyLanguage, messages, supportedLanguages } from '../i18n/index.js';
import { useBackupFailureToast } from './useBackupFailureToast.js';

let wrapper = null;
afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    applyLanguage('zh-CN');
    vi.clearAllMocks();
});

function mountToast() {
    wrapper = mount(
        defineComponent({
            setup() {
                useBackupFailureToast();
                return () => h('div');
            },
        }),
    );
}

describe('a failed copy of the library', () => {
    it('is told in an error toast with the back end\'s reason, in the language of the page as it is applied', () => {
        vi.spyOn(console, 'error').mockImplementation(() => {});
        applyLanguage('en');
        mountToast();
        emit('library-backup-failed', { error: 'database or disk is full' });
        expect(ElMessage.error).toHaveBeenCalledTimes(1);
        const shown = () => ElMessage.error.mock.calls[0][0].message().children;
        expect(shown()).toBe('The library could not be backed up: database or disk is full. It will be tried again later.');
        // Told before the settings' language was applied, it follows it.
        applyLanguage('ja');
        expect(shown()).toBe('ライブラリのバックアップに失敗しました：database or disk is full。後でもう一度試します。');
        expect(console.error).toHaveBeenCalledWith('Failed to back up the library:', 'database or disk is full');
    });

    it('has its text in every language, with the reason in it', () => {
        for (const language of supportedLanguages) {
            expect(messages[language].library.backupFailed, language).toContain('{error}');
        }
    });

    it('is no longer told once the view is gone', () => {
        vi.spyOn(console, 'error').mockImplementation(() => {});
        mountToast();
        wrapper.unmount();
        wrapper = null;
        emit('library-backup-failed', { error: 'x' });
        expect(ElMessage.error).not.toHaveBeenCalled();
    });
});
