// A saved view: a name for the playlist's filter, search text and sort. The
// back end keeps the filter and the sort as the JSON texts written here and
// never reads them; the filter is the panel's filter state as a plain object
// (fields this version does not know pass through unchanged), with the names
// its tags had when it was saved, so that a tag deleted since can still be
// named.

const TAG_NAMES = 'tag_names';

// The texts SaveView takes, from the panel as it stands. `tagName(id)` gives
// a tag's name, or undefined.
export function viewTexts({ filter, search, sort }, tagName) {
    const names = {};
    for (const id of tagIdsOf(filter)) {
        const name = tagName(id);
        if (name !== undefined) names[id] = name;
    }
    return {
        filterJson: JSON.stringify({ ...filter, [TAG_NAMES]: names }),
        search: search ?? '',
        sortJson: JSON.stringify({ key: sort.key, descending: Boolean(sort.descending), seed: Number(sort.seed) || 0 }),
    };
}

function parseObject(text) {
    try {
        const value = JSON.parse(text);
        return value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {};
    } catch {
        return {};
    }
}

const isIdList = (value) => Array.isArray(value) && value.every(Number.isInteger);
const isTagTerm = (term) =>
    term !== null && typeof term === 'object' && Number.isInteger(term.category_id) && isIdList(term.tag_ids);

// Whether the tag terms are as this page writes them; a view whose terms
// are not (written by hand, or by a build that wrote them otherwise) is
// broken: shown as such and never chosen, while the other views work.
function termsReadable(filter) {
    if ('tags' in filter && !(Array.isArray(filter.tags) && filter.tags.every(isTagTerm))) return false;
    return !('withoutTagIds' in filter) || isIdList(filter.withoutTagIds);
}

// A record of GetSavedViews as the panel uses it; a text that does not parse
// reads as no filter or the default sort.
export function parseView(record) {
    const { [TAG_NAMES]: names, ...filter } = parseObject(record.filter_json);
    const broken = !termsReadable(filter);
    return {
        id: record.id,
        name: typeof record.name === 'string' ? record.name : String(record.name ?? ''),
        filter: broken ? {} : filter,
        tagNames: names !== null && typeof names === 'object' ? names : {},
        search: typeof record.search === 'string' ? record.search : '',
        sort: parseObject(record.sort_json),
        ...(broken ? { broken } : {}),
    };
}

const tagTerms = (filter) => (Array.isArray(filter?.tags) ? filter.tags.filter(isTagTerm) : []);

// Every tag id the filter names, the tags to leave out included.
export function tagIdsOf(filter) {
    const without = Array.isArray(filter?.withoutTagIds) ? filter.withoutTagIds : [];
    return [...tagTerms(filter).flatMap((term) => (Array.isArray(term?.tag_ids) ? term.tag_ids : [])), ...without];
}

// Whether each tag is still offered in its category.
function offeredTags(categories) {
    const offered = new Map();
    for (const category of categories ?? []) {
        offered.set(category.id, new Set((category.tags ?? []).map((tag) => tag.id)));
    }
    return (categoryId, tagId) => offered.get(categoryId)?.has(tagId) ?? false;
}

// The view's filter without the tags that no longer exist in their category
// (a query naming one would match nothing), and those tags.
export function liveFilter(view, categories) {
    const isOffered = offeredTags(categories);
    const gone = [];
    const tags = [];
    for (const term of tagTerms(view.filter)) {
        const kept = [];
        for (const tagId of term.tag_ids ?? []) {
            if (isOffered(term.category_id, tagId)) kept.push(tagId);
            else gone.push({ categoryId: term.category_id, tagId });
        }
        if (kept.length > 0) tags.push({ ...term, tag_ids: kept });
    }
    const filter = 'tags' in view.filter ? { ...view.filter, tags } : { ...view.filter };
    // A tag to leave out names no category: it is offered when any has it.
    if (Array.isArray(view.filter.withoutTagIds)) {
        const known = new Set((categories ?? []).flatMap((category) => (category.tags ?? []).map((tag) => tag.id)));
        filter.withoutTagIds = view.filter.withoutTagIds.filter((tagId) => {
            if (known.has(tagId)) return true;
            gone.push({ categoryId: null, tagId });
            return false;
        });
    }
    return { filter, gone };
}

// The view's tag terms as the list shows them: each tag's name now (or as
// saved, when it is gone), struck through when gone.
export function viewTagChips(view, categories) {
    if (view.broken) return [];
    const isOffered = offeredTags(categories);
    const nameNow = new Map();
    for (const category of categories ?? []) {
        for (const tag of category.tags ?? []) nameNow.set(tag.id, tag.name);
    }
    return tagTerms(view.filter).flatMap((term) =>
        (term.tag_ids ?? []).map((tagId) => {
            const gone = !isOffered(term.category_id, tagId);
            return {
                key: `${term.category_id}:${tagId}`,
                name: (gone ? view.tagNames[tagId] : nameNow.get(tagId)) ?? view.tagNames[tagId] ?? `#${tagId}`,
                gone,
            };
        }),
    );
}

// The panel's selections (category id → set of tag ids) from the tag terms.
export function selectionsFromTerms(terms) {
    const selections = new Map();
    for (const term of Array.isArray(terms) ? terms : []) {
        const ids = (term?.tag_ids ?? []).filter((id) => Number.isInteger(id));
        if (!Number.isInteger(term?.category_id) || ids.length === 0) continue;
        const tags = new Set(selections.get(term.category_id) ?? []);
        ids.forEach((id) => tags.add(id));
        selections.set(term.category_id, tags);
    }
    return selections;
}

// Why a name cannot be saved (a message key), or null. `views` are the
// saved ones; `ownId` is the view being renamed.
export const MAX_VIEW_NAME_LENGTH = 80;
export function nameProblem(name, views, ownId = null) {
    const trimmed = name.trim();
    if (trimmed === '') return 'views.nameEmpty';
    if ([...trimmed].length > MAX_VIEW_NAME_LENGTH) return 'views.nameTooLong';
    if (ownId !== null && views.some((view) => view.name === trimmed && view.id !== ownId)) return 'views.nameTaken';
    return null;
}
