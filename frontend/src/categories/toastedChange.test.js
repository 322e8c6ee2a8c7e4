import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { ElMessage } from 'element-plus';
import { applyLanguage, translate } from '../i18n/index.js';
import { toastedChanges } from './toastedChange.js';

const toasts = () =>
    [...document.querySelectorAll('.el-message')].map((toast) => [
        ['success', 'error'].find((kind) => toast.classList.contains(`el-message--${kind}`)),
        toast.textContent.trim(),
    ]);

const TEXTS = { done: 'category.renamed', failed: 'category.renameFailed', log: 'Failed to rename category:' };

beforeEach(() => {
    applyLanguage('en');
    vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
    ElMessage.closeAll();
    document.body.innerHTML = '';
    vi.restoreAllMocks();
});

describe('a toasted change', () => {
    const refused = new Error('category name already exists');
    const cases = [
        // name, act, extra texts, went through, toast, reloads, logged
        ['went through', async () => {}, {}, true, ['success', 'Category renamed'], 1, []],
        ['refused', async () => Promise.reject(refused), {}, false, ['error', 'Failed to rename'], 0, [refused]],
        [
            'refused, with its reason shown',
            async () => Promise.reject(refused),
            { showReason: true },
            false,
            ['error', 'category name already exists'],
            0,
            [refused],
        ],
        [
            'refused without a reason to show',
            async () => Promise.reject(new Error('')),
            { showReason: true },
            false,
            ['error', 'Failed to rename'],
            0,
            [new Error('')],
        ],
    ];

    it.each(cases)('%s', async (_name, act, extra, wentThrough, toast, reloads, logged) => {
        const reload = vi.fn();
        const change = toastedChanges(reload);
        const outcome = await change(act, { ...TEXTS, ...extra });
        await flushPromises();
        expect([outcome, toasts(), reload.mock.calls.length]).toEqual([wentThrough, [toast], reloads]);
        expect(console.error.mock.calls).toEqual(logged.map((error) => [TEXTS.log, error]));
    });

    it('reloads only after the change is done', async () => {
        const steps = [];
        const change = toastedChanges(() => steps.push('reload'));
        await change(async () => {
            await flushPromises();
            steps.push('changed');
        }, TEXTS);
        expect(steps).toEqual(['changed', 'reload']);
    });
});
