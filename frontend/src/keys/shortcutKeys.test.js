import { describe, expect, it } from 'vitest';
import { keySheetRows, savedViewOf, shortcutFor } from './shortcutKeys.js';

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
