// Records that cross the call bridge, as the interface sees them.
// A key present in the source always wins, even when its value is null;
// defaults only fill keys the source does not hold, and unknown keys are kept.
//
// A clip list can hold a hundred thousand records, so the defaults of each
// class are listed once, not rebuilt for every record.

const hasOwn = (object, key) => Object.prototype.hasOwnProperty.call(object, key);

function fillRecord(record, defaults, source) {
    for (let i = 0; i < defaults.length; i++) {
        const field = defaults[i][0];
        if (!hasOwn(source, field)) {
            const value = defaults[i][1];
            // Every record gets a list of its own.
            record[field] = Array.isArray(value) ? [] : value;
        }
    }
    Object.assign(record, source);
}

// A record made of an element the page has just parsed from an answer,
// which nothing else holds: when it has every field of the class, it
// becomes the record itself, with the same keys in the same order as
// createFrom would give, and no copy is made (the copies of a hundred
// thousand clips cost the page a tenth of its list's time). Anything else
// goes through createFrom.
function recordFromParsed(element, RecordClass, defaults) {
    if (element === null || typeof element !== 'object' || Object.getPrototypeOf(element) !== Object.prototype) {
        return RecordClass.createFrom(element);
    }
    for (let i = 0; i < defaults.length; i++) {
        if (!hasOwn(element, defaults[i][0])) return RecordClass.createFrom(element);
    }
    return Object.setPrototypeOf(element, RecordClass.prototype);
}

const TAG_DEFAULTS = Object.entries({ id: 0, name: '', sort_order: 0 });
const VIDEO_DEFAULTS = Object.entries({
    id: 0,
    title: '',
    file_path: '',
    vertical_screen: 0,
    quality_score: 0,
    can_play: 0,
    url: '',
});
const CATEGORY_DEFAULTS = Object.entries({
    id: 0,
    name: '',
    description: '',
    sort_order: 0,
    tags: [],
});

function parseSource(source) {
    if (typeof source === 'string') {
        return JSON.parse(source);
    }
    return source ?? {};
}

export class Tag {
    constructor(source = {}) {
        fillRecord(this, TAG_DEFAULTS, source);
    }

    static createFrom(source = {}) {
        return new Tag(parseSource(source));
    }

    static fromParsed(element) {
        return recordFromParsed(element, Tag, TAG_DEFAULTS);
    }
}

export class Video {
    constructor(source = {}) {
        fillRecord(this, VIDEO_DEFAULTS, source);
    }

    static createFrom(source = {}) {
        return new Video(parseSource(source));
    }

    static fromParsed(element) {
        return recordFromParsed(element, Video, VIDEO_DEFAULTS);
    }
}

export class Category {
    constructor(source = {}) {
        fillRecord(this, CATEGORY_DEFAULTS, source);
    }

    static createFrom(source = {}) {
        const parsed = parseSource(source);
        if (Object.prototype.hasOwnProperty.call(parsed, 'tags')) {
            return new Category({ ...parsed, tags: convertList(parsed.tags, Tag) });
        }
        return new Category(parsed);
    }

    static fromParsed(element) {
        return Category.createFrom(element);
    }
}

// A list result of null means "no records"; anything else is converted in order.
export function convertList(list, RecordClass) {
    if (list == null) {
        return [];
    }
    return list.map((item) => RecordClass.createFrom(item));
}
