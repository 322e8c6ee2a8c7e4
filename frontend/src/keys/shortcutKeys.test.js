import { describe, expect, it } from 'vitest';
import { keySheetRows, repeatsWhenHeld, savedViewOf, shortcutFor } from './shortcutKeys.js';

describe('Alt with a digit chooses a saved view', () => {
    it.each([
        ['Alt+1', { key: '1', code: 'Digit1', altKey: true }, 'view-1'],
        ['Alt+9', { key: '9', code: 'Digit9', altKey: true }, 'view-9'],
        ['Alt+1 on a layout whose Alt gives another character', { key: '¡', code: 'Digit1', altKey: true }, 'view-1'],
        ['Alt+3 without a physical key', { key: '3', code: '', altKey: true }, 'view-3'],
        ['Alt+0', { key: '0', code: 'Digit0', altKey: true }, null],
        ['Alt+Shift+1', { key: '!', code: 'Digit1', altKey: true, shiftKey: true }, null],
        ['Ctrl+Alt+1', { key: '1', code: 'Digit1', altKey: true, ctrlKey: true }, null],
        ['Alt+N', { key: 'n', code: 'KeyN', altKey: true }, null],
        ['1 alone rates', { key: '1', code: 'Digit1' }, 'rate-1'],
    ])('%s', (_name, event, action) => {
        expect(shortcutFor(event)).toBe(action);
        expect(savedViewOf(action)).toBe(action?.startsWith('view-') ? Number(action.slice(5)) : null);
    });

    it('is on the key sheet', () => {
        expect(keySheetRows).toContainEqual({ keys: ['Alt+1 – 9'], text: 'views.keyChoose' });
    });
});

describe('the speed and loop keys', () => {
    it.each([
        ['[', { key: '[', code: 'BracketLeft' }, 'slower'],
        [']', { key: ']', code: 'BracketRight' }, 'faster'],
        ['Backspace', { key: 'Backspace', code: 'Backspace' }, 'normal-speed'],
        ['\\', { key: '\\', code: 'Backslash' }, 'normal-speed'],
        ['R', { key: 'r', code: 'KeyR' }, 'repeat'],
        ['Shift+R', { key: 'R', code: 'KeyR', shiftKey: true }, 'repeat'],
        ['B', { key: 'b', code: 'KeyB' }, 'ab-loop'],
        ['B on a Cyrillic layout', { key: 'и', code: 'KeyB' }, 'ab-loop'],
        ['[ where the layout puts ü', { key: 'ü', code: 'BracketLeft' }, 'slower'],
        ['Ctrl+B belongs to the web view', { key: 'b', code: 'KeyB', ctrlKey: true }, null],
        ['Ctrl+R belongs to the web view', { key: 'r', code: 'KeyR', ctrlKey: true }, null],
        ['Alt+[', { key: '[', code: 'BracketLeft', altKey: true }, null],
    ])('%s', (_name, event, action) => {
        expect(shortcutFor(event)).toBe(action);
    });

    it('act once per press, not on every repeat', () => {
        for (const action of ['slower', 'faster', 'normal-speed', 'repeat', 'ab-loop']) {
            expect(repeatsWhenHeld(action)).toBe(false);
        }
    });

    it('are on the key sheet', () => {
        expect(keySheetRows).toEqual(
            expect.arrayContaining([
                { keys: ['[', ']'], text: 'keys.speed' },
                { keys: ['Backspace', '\\'], text: 'keys.normalSpeed' },
                { keys: ['R'], text: 'keys.repeat' },
                { keys: ['B'], text: 'keys.abLoop' },
            ]),
        );
    });
});
