// Records that cross the call bridge, as the interface sees them.
// A key present in the source always wins, even when its value is null;
// defaults only fill keys the source does not hold, and unknown keys are kept.

function fillRecord(record, defaults, source) {
    for (const [field, value] of Object.entries(defaults)) {
        if (!Object.prototype.hasOwnProperty.call(source, field)) {
            record[field] = value;
        }
    }
    Object.assign(record, source);
}

function parseSource(source) {
    if (typeof source === 'string') {
        return JSON.parse(source);
    }
    return source ?? {};
}

export class Tag {
    constructor(source = {}) {
        fillRecord(this, { id: 0, name: '', sort_order: 0 }, source);
    }

    static createFrom(source = {}) {
        return new Tag(parseSource(source));
    }
}

export class Video {
    constructor(source = {}) {
        fillRecord(
            this,
            {
                id: 0,
                title: '',
                file_path: '',
                vertical_screen: 0,
                quality_score: 0,
                can_play: 0,
                url: '',
            },
            source,
        );
    }

    static createFrom(source = {}) {
        return new Video(parseSource(source));
    }
}

export class Category {
    constructor(source = {}) {
        fillRecord(
            this,
            { id: 0, name: '', description: '', sort_order: 0, tags: [] },
            source,
        );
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
