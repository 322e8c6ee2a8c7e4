import { afterEach, describe, expect, it } from 'vitest';
import { dialogUp, listTakesKey, pressesControl, sliderTakesArrows, takesTyping } from './keyTarget.js';

afterEach(() => {
    document.body.replaceChildren();
    document.head.replaceChildren();
});

// Builds the page's HTML and answers the element marked with id "target".
function page(html) {
    document.body.innerHTML = html;
    return document.getElementById('target');
}

describe('what takes typing', () => {
    it.each([
        ['the page itself', () => document.body, false],
        ['a button', () => page('<button id="target"></button>'), false],
        ['the stars', () => page('<div role="slider" tabindex="0" id="target"></div>'), false],
        ['a text field', () => page('<input id="target">'), true],
        ['a text area', () => page('<textarea id="target"></textarea>'), true],
        ['editable content', () => page('<div contenteditable="true" id="target"></div>'), true],
        ['a field of an open dialog', () => page('<div class="el-overlay"><input id="target"></div>'), true],
        [
            'a field of a closed dialog',
            () => page('<div class="el-overlay" style="display: none"><input id="target"></div>'),
            false,
        ],
        ['a field hidden itself', () => page('<input id="target" style="display: none">'), false],
        ['a field of a hidden part', () => page('<div hidden><input id="target"></div>'), false],
        [
            'the search field of a closed panel',
            () => {
                const field = page('<div class="playlist-panel"><input id="target"></div>');
                document.querySelector('.playlist-panel').remove();
                return field;
            },
            false,
        ],
        ['no target', () => null, false],
    ])('%s', (_name, target, typing) => {
        expect(takesTyping(target())).toBe(typing);
    });
});

describe('whether a dialog of the UI library is up', () => {
    it.each([
        ['none in the page', '<div class="player"></div>', false],
        ['a dialog open', '<div class="el-overlay"><div class="el-dialog"></div></div>', true],
        ['a dialog closed', '<div class="el-overlay" style="display: none"></div>', false],
        [
            'one closed and one open',
            '<div class="el-overlay" style="display: none"></div><div class="el-overlay"></div>',
            true,
        ],
        [
            'a dialog of the control bar while the bar is hidden (fullscreen)',
            '<div class="control-panel" style="display: none"><div class="el-overlay"></div></div>',
            false,
        ],
        [
            'a dialog hidden by a style rule',
            '<style>.gone { display: none }</style><div class="el-overlay gone"></div>',
            false,
        ],
    ])('%s', (_name, html, up) => {
        page(html);
        expect(dialogUp()).toBe(up);
    });
});

describe('which arrow keys the stars keep', () => {
    const stars = '<div class="control-panel" STYLE><div role="slider" tabindex="0"><i id="target"></i></div></div>';
    it.each([
        ['an arrow on the stars', '', 'ArrowUp', true],
        ['another key on the stars', '', 'n', false],
        ['an arrow on the stars of a hidden bar', 'style="display: none"', 'ArrowUp', false],
    ])('%s', (_name, style, key, kept) => {
        const target = page(stars.replace('STYLE', style));
        expect(sliderTakesArrows({ key, target })).toBe(kept);
    });

    it('an arrow elsewhere', () => {
        expect(sliderTakesArrows({ key: 'ArrowUp', target: page('<button id="target"></button>') })).toBe(false);
    });
});

describe("the keys the playlist's focused list keeps from the page", () => {
    const inList = (typing = false) =>
        page(
            `<div class="playlist-items" tabindex="0" data-keys ${typing ? 'data-typing' : ''}><div id="target"></div></div>`,
        );
    it.each([
        ['Down, else the volume', { key: 'ArrowDown' }, true],
        ['Shift+Up', { key: 'ArrowUp', shiftKey: true }, true],
        ['Page Down, else the next clip', { key: 'PageDown' }, true],
        ['Enter', { key: 'Enter' }, true],
        ['a letter, else a shortcut key', { key: 'c' }, true],
        ["L first: the panel's own key", { key: 'l' }, false],
        ['a digit, else a rating', { key: '4' }, true],
        ["Space with nothing typed: the player's", { key: ' ' }, false],
        ["Left: the player's seek", { key: 'ArrowLeft' }, false],
        ["Delete: the page's", { key: 'Delete' }, false],
        ["Ctrl+A: the page's", { key: 'a', ctrlKey: true }, false],
    ])('%s', (_name, init, kept) => {
        const target = inList();
        expect(listTakesKey({ ...init, target })).toBe(kept);
        expect(listTakesKey({ ...init, target: page('<div id="target"></div>') })).toBe(false);
    });

    it('a list focused by a click leaves every key to the page', () => {
        const target = page('<div class="playlist-items" tabindex="0"><div id="target"></div></div>');
        expect(listTakesKey({ key: 'ArrowDown', target })).toBe(false);
        expect(listTakesKey({ key: 'l', target })).toBe(false);
    });

    it('Space while a title is being typed', () => {
        expect(listTakesKey({ key: ' ', target: inList(true) })).toBe(true);
    });
});

describe('Space and Enter on a focused control press it', () => {
    it.each([
        ['Space on a button', ' ', '<button id="target"></button>', true],
        ['Enter on a chip', 'Enter', '<span role="button" tabindex="0" id="target"></span>', true],
        ['Space inside a button', ' ', '<button><i id="target"></i></button>', true],
        ['Space on the page', ' ', '<div id="target"></div>', false],
        ['N on a button', 'n', '<button id="target"></button>', false],
    ])('%s', (_name, key, html, pressed) => {
        expect(pressesControl({ key, target: page(html) })).toBe(pressed);
    });
});
