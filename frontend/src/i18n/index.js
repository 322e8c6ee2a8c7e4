// Localisation: the current language and the one lookup every view renders with.
import { ref } from 'vue';
import { messages } from './messages.js';

export { messages };

export const supportedLanguages = ['zh-CN', 'zh-TW', 'en', 'ja', 'ko'];

// Display names are written in their own language and never translated.
export const languageNames = {
    'zh-CN': '简体中文',
    'zh-TW': '繁體中文',
    en: 'English',
    ja: '日本語',
    ko: '한국어',
};

const DEFAULT_LANGUAGE = supportedLanguages[0];

export const currentLanguage = ref(DEFAULT_LANGUAGE);

// Unknown codes (and the empty text) are ignored: the current language stays.
export function applyLanguage(code) {
    if (supportedLanguages.includes(code)) {
        currentLanguage.value = code;
    }
}

const PLACEHOLDER = /\{(\w+)\}/g;

function lookup(catalogue, key) {
    let node = catalogue;
    for (const segment of key.split('.')) {
        if (node === null || typeof node !== 'object' || !Object.hasOwn(node, segment)) {
            return undefined;
        }
        node = node[segment];
    }
    return typeof node === 'string' ? node : undefined;
}

// Returns the text of `key` in the current language with its placeholders
// filled from `parameters`; a key the catalogue lacks comes back unchanged.
export function translate(key, parameters = {}) {
    const catalogue = messages[currentLanguage.value] ?? messages[DEFAULT_LANGUAGE];
    const text = lookup(catalogue, key);
    if (text === undefined) {
        return key;
    }
    const values = parameters ?? {};
    if (Object.keys(values).length === 0) {
        return text;
    }
    return text.replace(PLACEHOLDER, (placeholder, name) =>
        Object.hasOwn(values, name) ? String(values[name]) : placeholder,
    );
}
