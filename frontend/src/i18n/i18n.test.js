import { afterEach, describe, expect, it } from 'vitest';
import { applyLanguage, currentLanguage, languageNames, messages, supportedLanguages, translate } from './index.js';

afterEach(() => applyLanguage('zh-CN'));

function flatten(catalogue) {
    return Object.entries(catalogue).flatMap(([namespace, keys]) =>
        Object.entries(keys).map(([key, text]) => [`${namespace}.${key}`, text]),
    );
}

function placeholders(text) {
    return [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();
}

describe('catalogue', () => {
    const reference = flatten(messages['zh-CN']);

    it('holds the five languages in order, each with a display name', () => {
        expect(supportedLanguages).toEqual(['zh-CN', 'zh-TW', 'en', 'ja', 'ko']);
        expect(Object.keys(messages)).toEqual(supportedLanguages);
        expect(supportedLanguages.map((code) => languageNames[code])).toEqual([
            '简体中文',
            '繁體中文',
            'English',
            '日本語',
            '한국어',
        ]);
    });

    it('has the seven namespaces in order, then the empty player, the key sheet, the watched library, the play memory, the selection, the saved views and the duplicates', () => {
        expect(Object.keys(messages['zh-CN'])).toEqual([
            'control',
            'playlist',
            'rating',
            'boss',
            'category',
            'settings',
            'about',
            'player',
            'keys',
            'library',
            'memory',
            'selection',
            'views',
            'duplicates',
        ]);
        expect(reference).toHaveLength(234);
    });

    it.each(supportedLanguages)('%s has the keys of zh-CN in the same order, with the same placeholders', (code) => {
        const entries = flatten(messages[code]);
        expect(entries.map(([key]) => key)).toEqual(reference.map(([key]) => key));
        entries.forEach(([key, text], index) => {
            expect(typeof text, key).toBe('string');
            expect(text.trim(), key).not.toBe('');
            expect(placeholders(text), key).toEqual(placeholders(reference[index][1]));
        });
    });

    it('takes parameters in these keys only', () => {
        const withParameters = reference.filter(([, text]) => placeholders(text).length > 0);
        expect(withParameters.map(([key, text]) => [key, placeholders(text)])).toEqual([
            ['playlist.maxRatingChip', ['rating']],
            ['playlist.longerThanChip', ['length']],
            ['playlist.shorterThanChip', ['length']],
            ['playlist.withoutChip', ['tag']],
            ['category.deleteConfirm', ['name']],
            ['category.deleteTagConfirm', ['name']],
            ['settings.portChanged', ['port']],
            ['player.noClips', ['path']],
            ['player.volumeLevel', ['level']],
            ['player.loopStart', ['from']],
            ['player.loopSet', ['from', 'to']],
            ['library.backupFailed', ['error']],
            ['selection.count', ['count']],
            ['selection.trashConfirm', ['count']],
            ['selection.rated', ['count']],
            ['selection.portraitSet', ['count']],
            ['selection.tagAdded', ['count', 'name']],
            ['selection.tagRemoved', ['count', 'name']],
            ['selection.trashed', ['count']],
            ['selection.undoneKeepingLater', ['count']],
            ['selection.restoreFailed', ['place']],
            ['views.saved', ['name']],
            ['views.nameTaken', ['name']],
            ['views.replaceConfirm', ['name']],
            ['views.deleteConfirm', ['name']],
            ['views.tagsGone', ['name']],
            ['views.broken', ['name']],
            ['duplicates.tagsMerged', ['count']],
            ['duplicates.unreadable', ['count']],
        ]);
    });
});

describe('translate', () => {
    const cases = [
        ['zh-CN', 'settings.title', undefined, '设置'],
        ['en', 'settings.confirm', undefined, 'OK'],
        ['en', 'player.noClips', { path: "/srv/$&{name}'s clips" }, "No playable clips in /srv/$&{name}'s clips yet"],
        ['zh-CN', 'player.noClips', { path: '/媒体/短片' }, '/媒体/短片 中暂时没有可播放的视频'],
        ['en', 'settings.portChanged', { port: 8080 }, 'Port changed to 8080; server is listening again'],
        ['zh-CN', 'settings.portChanged', { port: 1 }, '端口已改为 1，服务已重新监听'],
        ['en', 'settings.portChanged', undefined, 'Port changed to {port}; server is listening again'],
        ['en', 'settings.portChanged', {}, 'Port changed to {port}; server is listening again'],
        ['en', 'settings.portChanged', { name: 'x' }, 'Port changed to {port}; server is listening again'],
        [
            'en',
            'category.deleteConfirm',
            { name: 'Mood' },
            'Delete category "Mood"? Its tag associations will be removed.',
        ],
        ['ko', 'category.deleteTagConfirm', { name: '<b>x</b>' }, '태그 "<b>x</b>"을(를) 삭제하시겠습니까?'],
        ['ja', 'category.deleteTagConfirm', { name: '{port}' }, 'タグ「{port}」を削除しますか？'],
        ['zh-TW', 'settings.portInvalid', { port: 2 }, '連接埠需為 1-65535 的整數'],
        ['en', 'playlist.noTags', { unused: 1 }, 'No Tags'],
        ['en', 'settings.portChanged', null, 'Port changed to {port}; server is listening again'],
        ['ja', 'settings.portChanged', { port: 443 }, 'ポートを 443 に変更しました。サーバーを再起動しました'],
    ];
    it.each(cases)('%s %s %j', (code, key, parameters, expected) => {
        applyLanguage(code);
        expect(parameters === undefined ? translate(key) : translate(key, parameters)).toBe(expected);
    });

    const unknownKeys = ['settings.missing', 'nothing.here', 'settings', 'settings.title.deeper', '', 'constructor'];
    it.each(supportedLanguages)('returns unknown keys unchanged in %s', (code) => {
        applyLanguage(code);
        for (const key of unknownKeys) {
            expect(translate(key)).toBe(key);
        }
    });
});

describe('applyLanguage', () => {
    const cases = [
        ['ja', 'ja'],
        ['ko', 'ko'],
        ['fr', 'en'],
        ['', 'en'],
        ['EN', 'en'],
        ['zh-cn', 'en'],
        [null, 'en'],
        [undefined, 'en'],
    ];
    it.each(cases)('applying %j after English leaves %s current', (code, expected) => {
        applyLanguage('en');
        applyLanguage(code);
        expect(currentLanguage.value).toBe(expected);
        expect(translate('control.settings')).toBe(messages[expected].control.settings);
    });
});
