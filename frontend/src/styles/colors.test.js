import { readFileSync, readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';

const SOURCE_ROOT = join(import.meta.dirname, '..');
const COLOUR_FILE = join(import.meta.dirname, 'colors.css');
const COLOUR_LITERAL = /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?)\(/gi;

// The page's own sources: components, modules and style sheets, not the tests.
function sources(folder = SOURCE_ROOT) {
    return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
        const path = join(folder, entry.name);
        if (entry.isDirectory()) return sources(path);
        return /\.(vue|js|css)$/.test(entry.name) && !entry.name.endsWith('.test.js') ? [path] : [];
    });
}

const schemeNames = new Set([...readFileSync(COLOUR_FILE, 'utf8').matchAll(/(--tv-[\w-]+)\s*:/g)].map((m) => m[1]));

describe('the colour scheme', () => {
    it('is the only place where a colour is written', () => {
        const elsewhere = sources()
            .filter((path) => path !== COLOUR_FILE)
            .flatMap((path) =>
                [...readFileSync(path, 'utf8').matchAll(COLOUR_LITERAL)].map(
                    (m) => `${relative(SOURCE_ROOT, path)}: ${m[0]}`,
                ),
            );
        expect(elsewhere).toEqual([]);
    });

    it('defines every colour the sources use', () => {
        const undefinedNames = sources().flatMap((path) =>
            [...readFileSync(path, 'utf8').matchAll(/var\((--tv-[\w-]+)\)/g)]
                .map((m) => m[1])
                .filter((name) => !schemeNames.has(name))
                .map((name) => `${relative(SOURCE_ROOT, path)}: ${name}`),
        );
        expect(undefinedNames).toEqual([]);
    });
});
