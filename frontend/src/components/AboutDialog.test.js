import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus from 'element-plus';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// The back end's answer to GetAppVersion; by default it has none to give.
vi.mock('../api/appService.js', () => ({
    GetAppVersion: vi.fn(async () => {
        throw new Error('no back end');
    }),
}));

import * as service from '../api/appService.js';
import { applyLanguage } from '../i18n/index.js';
import AboutDialog from './AboutDialog.vue';

const shippedPatrons = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../public/patrons.json'), 'utf8');

let wrapper;

// The page's own files, as the window serves them.
function serve(response) {
    const fetchStub = vi.fn(async () => {
        if (response instanceof Error) {
            throw response;
        }
        return new Response(response.body, { status: response.status ?? 200 });
    });
    vi.stubGlobal('fetch', fetchStub);
    return fetchStub;
}

async function mountDialog(modelValue = true) {
    wrapper = mount(AboutDialog, {
        props: { modelValue, 'onUpdate:modelValue': (value) => wrapper.setProps({ modelValue: value }) },
        global: { plugins: [ElementPlus] },
        attachTo: document.body,
    });
    await flushPromises();
}

const copies = () => [...document.querySelectorAll('.sponsor-copy')];
const names = (copy) => [...copy.querySelectorAll('.sponsor-row')].map((row) => row.textContent.trim());
const note = () => document.querySelector('.sponsor-note')?.textContent.trim() ?? null;

afterEach(() => {
    wrapper?.unmount();
    document.body.innerHTML = '';
    vi.unstubAllGlobals();
    applyLanguage('zh-CN');
});

describe('sponsor list', () => {
    const tenNames = Array.from({ length: 10 }, (_, i) => `赞助${String(i + 1).padStart(3, '0')}`);
    const cases = [
        ['the shipped file', { body: shippedPatrons }, { area: true, names: tenNames, note: null }],
        ['an empty array', { body: '[]' }, { area: true, names: [], note: '暂无赞助记录' }],
        ['a JSON object', { body: '{"names":["a"]}' }, { area: true, names: [], note: '暂无赞助记录' }],
        ['a text that is not JSON', { body: 'sponsors: a, b' }, { area: false, names: null, note: '赞助名单加载失败' }],
        [
            'a missing file',
            { body: '<h1>Not Found</h1>', status: 404 },
            { area: false, names: null, note: '赞助名单加载失败' },
        ],
        ['a failed request', new TypeError('Load failed'), { area: false, names: null, note: '赞助名单加载失败' }],
    ];
    it.each(cases)('%s', async (_name, response, expected) => {
        const fetchStub = serve(response);
        await mountDialog();
        expect(fetchStub).toHaveBeenCalledWith('/patrons.json');
        expect(document.querySelector('.sponsor-area') !== null).toBe(expected.area);
        expect(note()).toBe(expected.note);
        if (expected.area) {
            const [first, second] = copies();
            expect(copies()).toHaveLength(2);
            expect(names(first)).toEqual(expected.names);
            expect(names(second)).toEqual(expected.names);
            expect(first.getAttribute('aria-hidden')).toBeNull();
            expect(second.getAttribute('aria-hidden')).toBe('true');
        }
    });

    it('reads the file once, when created, not at each opening', async () => {
        const fetchStub = serve({ body: '["a"]' });
        await mountDialog(false);
        expect(fetchStub).toHaveBeenCalledTimes(1);
        for (const open of [true, false, true]) {
            await wrapper.setProps({ modelValue: open });
            await flushPromises();
        }
        expect(fetchStub).toHaveBeenCalledTimes(1);
        expect(names(copies()[0])).toEqual(['a']);
    });

    it('holds the scroll while the pointer is over the area', async () => {
        serve({ body: shippedPatrons });
        await mountDialog();
        const area = document.querySelector('.sponsor-area');
        const track = () => document.querySelector('.sponsor-track');
        expect(track().classList.contains('paused')).toBe(false);
        area.dispatchEvent(new MouseEvent('mouseenter'));
        await flushPromises();
        expect(track().classList.contains('paused')).toBe(true);
        area.dispatchEvent(new MouseEvent('mouseleave'));
        await flushPromises();
        expect(track().classList.contains('paused')).toBe(false);
    });
});

describe('details', () => {
    it.each([
        ['zh-CN', '关于', ['产品名称', '作者', '邮箱', '产品介绍主页', '赞助人员']],
        ['en', 'About', ['Product Name', 'Author', 'Email', 'Product Homepage', 'Sponsors']],
    ])('in %s shows the same product details under localised labels', async (code, title, labels) => {
        applyLanguage(code);
        serve({ body: '[]' });
        await mountDialog();
        expect(document.querySelector('.el-dialog__title').textContent).toBe(title);
        const shownLabels = [...document.querySelectorAll('.about-label, .about-sponsors-title')].map((label) =>
            label.textContent.trim(),
        );
        expect(shownLabels).toEqual(labels);
        const values = [...document.querySelectorAll('.about-value')].map((value) => value.textContent.trim());
        expect(values).toEqual([
            'Tesselview',
            'Brindlework',
            'tesselview@example.com',
            'https://example.com/tesselview',
        ]);
        const link = document.querySelector('.about-link');
        expect([link.getAttribute('href'), link.getAttribute('target'), link.getAttribute('rel')]).toEqual([
            'https://example.com/tesselview',
            '_blank',
            'noopener noreferrer',
        ]);
    });
});

describe('version', () => {
    it.each([
        ['zh-CN', '版本'],
        ['zh-TW', '版本'],
        ['en', 'Version'],
        ['ja', 'バージョン'],
        ['ko', '버전'],
    ])('in %s shows the program version under its name', async (code, label) => {
        applyLanguage(code);
        vi.mocked(service.GetAppVersion).mockResolvedValueOnce('1.2.3');
        serve({ body: '[]' });
        await mountDialog();
        const rows = [...document.querySelectorAll('.about-row')].map((row) =>
            [...row.children].map((part) => part.textContent.trim()),
        );
        expect(rows[0][1]).toBe('Tesselview');
        expect(rows[1]).toEqual([label, '1.2.3']);
        expect(rows).toHaveLength(5);
    });

    it('leaves the row out when the version cannot be read', async () => {
        serve({ body: '[]' });
        await mountDialog();
        expect(document.querySelector('.about-version')).toBeNull();
        expect(document.querySelectorAll('.about-row')).toHaveLength(4);
    });
});
