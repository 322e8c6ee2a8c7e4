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
}

export class Video {
    constructor(source = {}) {
        fillRecord(this, VIDEO_DEFAULTS, source);
    }

    static createFrom(source = {}) {
        return new Video(parseSource(source));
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
}

// A list result of null means "no records"; anything else is converted in order.
export function convertList(list, RecordClass) {
    if (list == null) {
        return [];
    }
    return list.map((item) => RecordClass.createFrom(item));
}
