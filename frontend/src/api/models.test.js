import { describe, expect, it } from 'vitest';
import { Category, Tag, Video, convertList } from './models.js';

const VIDEO_DEFAULTS = {
    id: 0,
    title: '',
    file_path: '',
    vertical_screen: 0,
    quality_score: 0,
    can_play: 0,
    url: '',
};
const CATEGORY_DEFAULTS = { id: 0, name: '', description: '', sort_order: 0, tags: [] };
const TAG_DEFAULTS = { id: 0, name: '', sort_order: 0 };

describe('record construction', () => {
    const cases = [
        ['Video without a source', Video, undefined, VIDEO_DEFAULTS],
        ['Video from an empty object', Video, {}, VIDEO_DEFAULTS],
        [
            'Video without url gets the empty url',
            Video,
            { id: 7, title: 'a', file_path: 'x/a.mp4', can_play: 1 },
            { ...VIDEO_DEFAULTS, id: 7, title: 'a', file_path: 'x/a.mp4', can_play: 1 },
        ],
        ['Video keeps a null title', Video, { id: 3, title: null }, { ...VIDEO_DEFAULTS, id: 3, title: null }],
        ['Video keeps an extra key', Video, { extra: 'kept' }, { ...VIDEO_DEFAULTS, extra: 'kept' }],
        ['Tag from an empty object', Tag, {}, TAG_DEFAULTS],
        [
            'Tag keeps null and extras',
            Tag,
            { name: null, colour: 'red' },
            { ...TAG_DEFAULTS, name: null, colour: 'red' },
        ],
        ['Category from an empty object', Category, {}, CATEGORY_DEFAULTS],
        ['Category constructor keeps null tags', Category, { tags: null }, { ...CATEGORY_DEFAULTS, tags: null }],
    ];
    it.each(cases)('%s', (_name, RecordClass, source, expected) => {
        const record = source === undefined ? new RecordClass() : new RecordClass(source);
        expect(record).toBeInstanceOf(RecordClass);
        expect({ ...record }).toEqual(expected);
    });

    it('gives every record its own default tag list', () => {
        const first = new Category();
        first.tags.push(new Tag({ id: 1 }));
        expect(new Category().tags).toEqual([]);
    });
});

describe('createFrom', () => {
    const sources = [
        [Video, { id: 5, title: '', url: 'http://127.0.0.1:19790/video/a.mp4', note: 1 }],
        [Tag, { id: 2, name: 'cats', sort_order: 4 }],
        [Category, { id: 1, name: 'Mood', tags: [{ id: 9, name: 'calm' }] }],
    ];
    it.each(sources)('%o from JSON text equals createFrom of the parsed object', (RecordClass, source) => {
        const fromText = RecordClass.createFrom(JSON.stringify(source));
        const fromObject = RecordClass.createFrom(source);
        expect(fromText).toBeInstanceOf(RecordClass);
        expect(fromText).toEqual(fromObject);
    });

    it('makes a default record when given nothing', () => {
        expect({ ...Video.createFrom() }).toEqual(VIDEO_DEFAULTS);
    });

    const categoryTags = [
        ['missing', {}, []],
        ['null', { tags: null }, []],
        ['empty', { tags: [] }, []],
        [
            'two tags, in order',
            {
                tags: [
                    { id: 4, name: 'b' },
                    { id: 2, name: 'a', sort_order: 1 },
                ],
            },
            [
                { id: 4, name: 'b', sort_order: 0 },
                { id: 2, name: 'a', sort_order: 1 },
            ],
        ],
    ];
    it.each(categoryTags)('Category.createFrom with tags %s', (_name, source, expectedTags) => {
        const category = Category.createFrom(source);
        expect(category.tags.map((tag) => ({ ...tag }))).toEqual(expectedTags);
        for (const tag of category.tags) {
            expect(tag).toBeInstanceOf(Tag);
        }
    });

    it('does not alter the source object', () => {
        const source = { id: 1, tags: null };
        Category.createFrom(source);
        expect(source).toEqual({ id: 1, tags: null });
    });
});

describe('list rule', () => {
    const lists = [
        ['null', null, []],
        ['undefined', undefined, []],
        ['empty', [], []],
        ['two records in order', [{ id: 2 }, { id: 1, title: null }], [2, 1]],
    ];
    it.each(lists)('%s', (_name, list, expectedIds) => {
        const records = convertList(list, Video);
        expect(records.map((record) => record.id)).toEqual(expectedIds);
        for (const record of records) {
            expect(record).toBeInstanceOf(Video);
        }
    });
});

describe('key order of a record', () => {
    const full = {
        id: 1,
        title: 't',
        file_path: 'a.mp4',
        vertical_screen: 0,
        quality_score: 3,
        can_play: 1,
        url: 'http://127.0.0.1:19790/video/a.mp4',
    };
    const cases = [
        ['a whole clip record keeps the order it came in', Video, full, Object.keys(full)],
        [
            'defaults come first, then the source keys in their order',
            Video,
            { url: 'u', extra: 1, id: 4 },
            ['title', 'file_path', 'vertical_screen', 'quality_score', 'can_play', 'url', 'extra', 'id'],
        ],
        ['a tag without fields', Tag, { colour: 'red' }, ['id', 'name', 'sort_order', 'colour']],
        [
            'a category with tags last',
            Category,
            { tags: [], id: 2 },
            ['name', 'description', 'sort_order', 'tags', 'id'],
        ],
    ];
    it.each(cases)('%s', (_name, RecordClass, source, keys) => {
        expect(Object.keys(new RecordClass(source))).toEqual(keys);
        expect(Object.keys(RecordClass.createFrom(source))).toEqual(keys);
    });
});

describe('a record from a freshly parsed element', () => {
    const wholeClip =
        '{"url":"http://127.0.0.1:19790/video/a.mp4","id":1,"title":null,"file_path":"a.mp4",' +
        '"vertical_screen":0,"quality_score":3,"can_play":1,"extra":[1]}';
    const cases = [
        ['a clip with every field', Video, wholeClip, true],
        ['a clip without its url', Video, '{"id":2,"title":"b","file_path":"b.mp4"}', false],
        ['a tag with every field', Tag, '{"id":3,"name":"calm","sort_order":1}', true],
        ['a tag without its order', Tag, '{"name":"calm","id":3}', false],
        ['a category, whose tags are records', Category, '{"id":4,"name":"Mood","tags":[{"id":9}]}', false],
        ['null', Video, 'null', false],
    ];
    it.each(cases)('%s equals createFrom, keys in the same order', (_name, RecordClass, text, taken) => {
        const element = JSON.parse(text);
        const expected = RecordClass.createFrom(JSON.parse(text));
        const record = RecordClass.fromParsed(element);
        expect(record).toBeInstanceOf(RecordClass);
        expect(record).toEqual(expected);
        expect(Object.keys(record)).toEqual(Object.keys(expected));
        // A whole element is the record itself; anything else is left as it was.
        expect(record === element).toBe(taken);
        if (!taken) expect(element).toEqual(JSON.parse(text));
    });

    it('leaves an element that is not a plain object to createFrom', () => {
        const element = Object.assign(Object.create({ inherited: 1 }), JSON.parse(wholeClip));
        const record = Video.fromParsed(element);
        expect(record).not.toBe(element);
        expect(record).toEqual(Video.createFrom(JSON.parse(wholeClip)));
    });
});
