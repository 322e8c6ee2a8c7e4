import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ElementPlus, { ElMessage, ElMessageBox } from 'element-plus';
import { nextTick } from 'vue';

vi.mock('../api/appService.js', () => ({
    AddCategory: vi.fn(),
    AddTagToCategory: vi.fn(),
    AddTagToVideo: vi.fn(),
    DeleteCategory: vi.fn(),
    DeleteTagFromCategory: vi.fn(),
    DeleteTagFromVideo: vi.fn(),
    GetCategories: vi.fn(),
    GetVideoTags: vi.fn(),
    RenameCategory: vi.fn(),
}));

import * as service from '../api/appService.js';
import { Category, Tag, Video } from '../api/models.js';
import { applyLanguage } from '../i18n/index.js';
import CategoryManage from './CategoryManage.vue';

const WRITES = [
    'AddCategory',
    'AddTagToCategory',
    'AddTagToVideo',
    'DeleteCategory',
    'DeleteTagFromCategory',
    'DeleteTagFromVideo',
    'RenameCategory',
];

// "Blue" (7) is offered in both categories; "Night" has no tags.
const CATEGORIES = [
    {
        id: 1,
        name: 'Mood',
        tags: [
            { id: 7, name: 'Blue' },
            { id: 3, name: 'Calm' },
        ],
    },
    { id: 2, name: 'Colour', tags: [{ id: 7, name: 'Blue' }] },
    { id: 4, name: 'Night', tags: [] },
];

const CLIP = new Video({ id: 42, title: 'beach', url: 'http://127.0.0.1:19790/video/beach.mp4' });

let wrapper;
let calls;

// The back end as the panel sees it: a log of every call, failures on demand.
function backEnd({ categories = CATEGORIES, clipTags = [3], failing = {} } = {}) {
    calls = [];
    const answer = (name, value) =>
        vi.mocked(service[name]).mockImplementation(async (...args) => {
            calls.push([name, ...args]);
            if (failing[name] !== undefined) {
                throw failing[name];
            }
            return value;
        });
    answer(
        'GetCategories',
        categories.map((source) => Category.createFrom(source)),
    );
    answer(
        'GetVideoTags',
        clipTags.map((id) => new Tag({ id })),
    );
    for (const name of WRITES) {
        answer(name, undefined);
    }
}

async function mountPanel(currentVideo = CLIP) {
    wrapper = mount(CategoryManage, {
        props: { currentVideo },
        global: { plugins: [ElementPlus] },
        attachTo: document.body,
    });
    await flushPromises();
}

const card = (name) =>
    [...document.querySelectorAll('.category-card')].find(
        (element) => element.querySelector('.category-name')?.textContent.trim() === name,
    );
const cards = () => [...document.querySelectorAll('.category-card')];
const chip = (cardElement, tagName) =>
    [...cardElement.querySelectorAll('.tag-chip')].find((element) => element.textContent.trim() === tagName);
const markedChips = () =>
    cards().flatMap((element) =>
        [...element.querySelectorAll('.tag-chip.marked')].map(
            (chipElement) =>
                `${element.querySelector('.category-name').textContent.trim()}/${chipElement.textContent.trim()}`,
        ),
    );
const writes = () => calls.filter(([name]) => WRITES.includes(name));
const reloads = () => calls.filter(([name]) => name === 'GetCategories').length;
const toasts = () =>
    [...document.querySelectorAll('.el-message')].map((toast) => [
        ['success', 'error', 'warning', 'info'].find((kind) => toast.classList.contains(`el-message--${kind}`)),
        toast.textContent.trim(),
    ]);

async function typeInto(input, text) {
    input.value = text;
    input.dispatchEvent(new Event('input'));
    await nextTick();
}

async function key(input, name) {
    input.dispatchEvent(new KeyboardEvent('keyup', { key: name, bubbles: true }));
    await flushPromises();
}

async function blur(input) {
    input.dispatchEvent(new FocusEvent('blur'));
    await flushPromises();
}

async function clickOn(element) {
    element.click();
    await flushPromises();
}

// Answers the open confirmation box by its confirm or cancel button, or closes it.
async function answerConfirmation(choice) {
    await flushPromises();
    const box = document.querySelector('.el-message-box');
    const target = {
        confirm: '.el-message-box__btns .el-button--primary',
        cancel: '.el-message-box__btns .el-button:not(.el-button--primary)',
        close: '.el-message-box__headerbtn',
    }[choice];
    box.querySelector(target).click();
    await flushPromises();
    await new Promise((resolve) => setTimeout(resolve, 0));
    await flushPromises();
}

beforeEach(() => {
    vi.clearAllMocks();
    applyLanguage('en');
    vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(async () => {
    wrapper?.unmount();
    ElMessage.closeAll();
    ElMessageBox.close();
    await nextTick();
    document.body.innerHTML = '';
    vi.restoreAllMocks();
});

describe('showing', () => {
    it('lists the cards in the order received, with tag counts and the current clip’s tags marked', async () => {
        backEnd();
        await mountPanel();
        expect(calls.map(([name]) => name)).toEqual(['GetVideoTags', 'GetCategories']);
        expect(calls[0]).toEqual(['GetVideoTags', 42]);
        const shown = cards().map((element) => [
            element.querySelector('.category-name').textContent.trim(),
            element.querySelector('.tag-count').textContent.trim(),
            [...element.querySelectorAll('.tag-chip')].map((chipElement) => chipElement.textContent.trim()),
            element.querySelectorAll('.add-tag').length,
        ]);
        expect(shown).toEqual([
            ['Mood', '2', ['Blue', 'Calm'], 1],
            ['Colour', '1', ['Blue'], 1],
            ['Night', '0', [], 1],
        ]);
        expect(markedChips()).toEqual(['Mood/Calm']);
    });

    it('shows the empty text without categories', async () => {
        backEnd({ categories: [] });
        await mountPanel();
        expect(document.querySelector('.category-empty').textContent.trim()).toBe('No categories');
    });

    const clipCases = [
        ['no clip', null, [], []],
        ['a clip whose tags fail to load', CLIP, [], [['Failed to load video tags:', 'bridge down']]],
    ];

    it.each(clipCases)('marks nothing with %s', async (_name, clip, marked, errors) => {
        backEnd({ failing: clip ? { GetVideoTags: new Error('bridge down') } : {} });
        await mountPanel(clip);
        expect(markedChips()).toEqual(marked);
        expect(calls.some(([name]) => name === 'GetVideoTags')).toBe(clip !== null);
        expect(vi.mocked(console.error).mock.calls.map(([text, error]) => [text, error.message])).toEqual(errors);
    });

    it('reloads the clip tags when another clip becomes current, and ignores a late answer for the old one', async () => {
        backEnd();
        let answerFirst;
        vi.mocked(service.GetVideoTags)
            .mockImplementationOnce(() => new Promise((resolve) => (answerFirst = resolve)))
            .mockImplementationOnce(async () => [new Tag({ id: 7 })]);
        await mountPanel();
        await wrapper.setProps({ currentVideo: new Video({ id: 43 }) });
        await flushPromises();
        answerFirst([new Tag({ id: 3 })]);
        await flushPromises();
        expect(service.GetVideoTags.mock.calls).toEqual([[42], [43]]);
        expect(markedChips()).toEqual(['Mood/Blue', 'Colour/Blue']);
    });
});

describe('renaming', () => {
    // Each step acts on the rename field of "Mood" after the edit button was pressed.
    const cases = [
        ['Enter then the loss of focus commits once', [['type', 'Moods'], ['key', 'Enter'], ['blur']], [[1, 'Moods']]],
        ['the loss of focus alone commits', [['type', 'Moods'], ['blur']], [[1, 'Moods']]],
        [
            'surrounding spaces are trimmed',
            [
                ['type', '  Moods  '],
                ['key', 'Enter'],
            ],
            [[1, 'Moods']],
        ],
        [
            'Escape cancels, and the loss of focus after it commits nothing',
            [['type', 'Moods'], ['key', 'Escape'], ['blur']],
            [],
        ],
        ['an unchanged name calls nothing', [['key', 'Enter']], []],
        [
            'the same name with spaces calls nothing',
            [
                ['type', ' Mood '],
                ['key', 'Enter'],
            ],
            [],
        ],
        [
            'a blank name calls nothing',
            [
                ['type', '   '],
                ['key', 'Enter'],
            ],
            [],
        ],
    ];

    it.each(cases)('%s', async (_name, steps, renames) => {
        backEnd();
        await mountPanel();
        await clickOn(card('Mood').querySelector('.edit-category'));
        const input = document.querySelector('.rename-input input');
        expect(input.value).toBe('Mood');
        for (const [action, argument] of steps) {
            if (action === 'type') await typeInto(input, argument);
            if (action === 'key') await key(input, argument);
            if (action === 'blur') await blur(input);
        }
        expect(writes()).toEqual(renames.map((args) => ['RenameCategory', ...args]));
        expect(document.querySelector('.rename-input')).toBeNull();
        expect(toasts()).toEqual(renames.length ? [['success', 'Category renamed']] : []);
        expect(reloads()).toBe(1 + renames.length);
    });

    const failures = [
        ['shows the back end’s own text', new Error('分类名称已存在'), '分类名称已存在'],
        ['falls back to the catalogue text when the error has none', new Error(''), 'Failed to rename'],
    ];

    it.each(failures)('on failure %s', async (_name, failure, toast) => {
        backEnd({ failing: { RenameCategory: failure } });
        await mountPanel();
        await clickOn(card('Mood').querySelector('.edit-category'));
        const input = document.querySelector('.rename-input input');
        await typeInto(input, 'Colour');
        await key(input, 'Enter');
        expect(toasts()).toEqual([['error', toast]]);
        expect(console.error).toHaveBeenCalledWith('Failed to rename category:', failure);
        expect(reloads()).toBe(1);
        expect(card('Mood')).toBeDefined();
    });

    it('starting on another card commits the open one first', async () => {
        backEnd();
        await mountPanel();
        await clickOn(card('Mood').querySelector('.edit-category'));
        await typeInto(document.querySelector('.rename-input input'), 'Moods');
        await clickOn(card('Colour').querySelector('.edit-category'));
        expect(writes()).toEqual([['RenameCategory', 1, 'Moods']]);
        expect(document.querySelector('.rename-input input').value).toBe('Colour');
    });
});

describe('tagging the current clip', () => {
    const cases = [
        [
            'attaches an unmarked tag, marked in both cards',
            'Colour',
            'Blue',
            {},
            [['AddTagToVideo', 42, 7]],
            ['Mood/Blue', 'Mood/Calm', 'Colour/Blue'],
            [],
        ],
        ['detaches a marked tag', 'Mood', 'Calm', {}, [['DeleteTagFromVideo', 42, 3]], [], []],
        [
            'keeps the mark when attaching fails',
            'Mood',
            'Blue',
            { AddTagToVideo: new Error('disk full') },
            [['AddTagToVideo', 42, 7]],
            ['Mood/Calm'],
            [['error', 'Failed to add tag']],
        ],
        [
            'keeps the mark when detaching fails',
            'Mood',
            'Calm',
            { DeleteTagFromVideo: new Error('disk full') },
            [['DeleteTagFromVideo', 42, 3]],
            ['Mood/Calm'],
            [['error', 'Failed to remove tag']],
        ],
    ];

    it.each(cases)('%s', async (_name, cardName, tagName, failing, expectedWrites, marked, expectedToasts) => {
        backEnd({ failing });
        await mountPanel();
        await clickOn(chip(card(cardName), tagName));
        expect(writes()).toEqual(expectedWrites);
        expect(markedChips()).toEqual(marked);
        expect(toasts()).toEqual(expectedToasts);
        expect(reloads()).toBe(1);
    });

    it('asks for a clip first when none is current, and calls nothing', async () => {
        backEnd();
        await mountPanel(null);
        await clickOn(chip(card('Mood'), 'Calm'));
        expect(writes()).toEqual([]);
        expect(toasts()).toEqual([['warning', 'Please play a video first']]);
    });
});

describe('confirmations', () => {
    const cases = [
        [
            'deleting a category, confirmed',
            '.delete-category',
            'confirm',
            {},
            [['DeleteCategory', 1]],
            [['success', 'Category deleted']],
            2,
        ],
        ['deleting a category, cancelled', '.delete-category', 'cancel', {}, [], [], 1],
        ['deleting a category, box closed', '.delete-category', 'close', {}, [], [], 1],
        [
            'deleting a category, failing',
            '.delete-category',
            'confirm',
            { DeleteCategory: new Error('locked') },
            [['DeleteCategory', 1]],
            [['error', 'Failed to delete category']],
            1,
        ],
        [
            'taking a tag out, confirmed',
            '.el-tag__close',
            'confirm',
            {},
            [['DeleteTagFromCategory', 1, 7]],
            [['success', 'Tag deleted']],
            2,
        ],
        ['taking a tag out, cancelled', '.el-tag__close', 'cancel', {}, [], [], 1],
        [
            'taking a tag out, failing',
            '.el-tag__close',
            'confirm',
            { DeleteTagFromCategory: new Error('locked') },
            [['DeleteTagFromCategory', 1, 7]],
            [['error', 'Failed to delete tag']],
            1,
        ],
    ];

    it.each(cases)('%s', async (_name, button, choice, failing, expectedWrites, expectedToasts, expectedReloads) => {
        backEnd({ failing });
        await mountPanel();
        await clickOn(card('Mood').querySelector(button));
        expect(writes()).toEqual([]);
        await answerConfirmation(choice);
        expect(writes()).toEqual(expectedWrites);
        expect(toasts()).toEqual(expectedToasts);
        expect(reloads()).toBe(expectedReloads);
        expect(markedChips()).toEqual(['Mood/Calm']);
    });

    const texts = [
        ['.delete-category', 'Delete Category', 'Delete category "<b>Mood</b>"? Its tag associations will be removed.'],
        ['.el-tag__close', 'Delete Tag', 'Delete tag "Blue"?'],
    ];

    it.each(texts)(
        'asks from %s with its title, message as plain text and the two buttons',
        async (button, title, message) => {
            backEnd({ categories: [{ ...CATEGORIES[0], name: '<b>Mood</b>' }] });
            await mountPanel();
            await clickOn(document.querySelector(`.category-card ${button}`));
            await flushPromises();
            const box = document.querySelector('.el-message-box');
            expect(box.querySelector('.el-message-box__title').textContent.trim()).toBe(title);
            expect(box.querySelector('.el-message-box__message').textContent.trim()).toBe(message);
            expect(box.querySelector('.el-message-box__message b')).toBeNull();
            const buttons = [...box.querySelectorAll('.el-message-box__btns .el-button')].map((element) =>
                element.textContent.trim(),
            );
            expect(buttons.sort()).toEqual(['Cancel', 'Delete']);
        },
    );
});

describe('adding', () => {
    const categoryCases = [
        ['a trimmed name', '  Action  ', {}, [['AddCategory', 'Action']], [['success', 'Category added']], '', 2],
        ['spaces only call nothing', '   ', {}, [], [], '   ', 1],
        [
            'a failure keeps the text',
            'Mood',
            { AddCategory: new Error('UNIQUE constraint failed: categories.name') },
            [['AddCategory', 'Mood']],
            [['error', 'Failed to add category']],
            'Mood',
            1,
        ],
    ];

    it.each(categoryCases)(
        'a category: %s',
        async (_name, text, failing, expectedWrites, expectedToasts, fieldAfter, expectedReloads) => {
            backEnd({ failing });
            await mountPanel();
            const input = document.querySelector('.new-category-input input');
            await typeInto(input, text);
            await key(input, 'Enter');
            expect(writes()).toEqual(expectedWrites);
            expect(toasts()).toEqual(expectedToasts);
            expect(input.value).toBe(fieldAfter);
            expect(reloads()).toBe(expectedReloads);
        },
    );

    it('a category from the plus button', async () => {
        backEnd();
        await mountPanel();
        await typeInto(document.querySelector('.new-category-input input'), 'Action');
        await clickOn(document.querySelector('.add-category'));
        expect(writes()).toEqual([['AddCategory', 'Action']]);
    });

    const tagCases = [
        [
            'Enter then the loss of focus adds once',
            ' Warm ',
            [['key', 'Enter'], ['blur']],
            {},
            [['AddTagToCategory', 4, 'Warm']],
            [['success', 'Tag added']],
        ],
        [
            'the loss of focus adds',
            'Warm',
            [['blur']],
            {},
            [['AddTagToCategory', 4, 'Warm']],
            [['success', 'Tag added']],
        ],
        ['spaces only close the field and call nothing', '   ', [['key', 'Enter']], {}, [], []],
        ['Escape does nothing', 'Warm', [['key', 'Escape']], {}, [], []],
        [
            'a failure says so',
            'Warm',
            [['key', 'Enter']],
            { AddTagToCategory: new Error('locked') },
            [['AddTagToCategory', 4, 'Warm']],
            [['error', 'Failed to add tag']],
        ],
    ];

    it.each(tagCases)('a tag: %s', async (_name, text, steps, failing, expectedWrites, expectedToasts) => {
        backEnd({ failing });
        await mountPanel();
        await clickOn(card('Night').querySelector('.add-tag'));
        const input = card('Night').querySelector('.tag-input input');
        expect(input.placeholder).toBe('Tag name');
        await typeInto(input, text);
        for (const [action, argument] of steps) {
            if (action === 'key') await key(input, argument);
            if (action === 'blur') await blur(input);
        }
        expect(writes()).toEqual(expectedWrites);
        expect(toasts()).toEqual(expectedToasts);
        const stillOpen = steps.every(([, argument]) => argument === 'Escape');
        expect(card('Night').querySelector('.tag-input') !== null).toBe(stillOpen);
        if (!stillOpen) {
            // The field opens again empty, whatever came of the text.
            await clickOn(card('Night').querySelector('.add-tag'));
            expect(card('Night').querySelector('.tag-input input').value).toBe('');
        }
    });
});

describe('reloading', () => {
    it('keeps the list when a reload fails, and logs it', async () => {
        backEnd();
        await mountPanel();
        const failure = new Error('locked');
        vi.mocked(service.GetCategories).mockRejectedValueOnce(failure);
        await typeInto(document.querySelector('.new-category-input input'), 'Action');
        await key(document.querySelector('.new-category-input input'), 'Enter');
        expect(cards()).toHaveLength(3);
        expect(console.error).toHaveBeenCalledWith('Failed to fetch categories:', failure);
    });

    it('emits close from the close button', async () => {
        backEnd();
        await mountPanel();
        await clickOn(document.querySelector('.manage-close'));
        expect(wrapper.emitted('close')).toHaveLength(1);
    });
});
