// The playlist filter as the panel keeps it: per category id, the set of
// selected tag ids. Selections are replaced, never changed in place, so a
// view holding them in a ref sees every change.

// Flips tag `tagId` in category `categoryId`; a category left without a
// selected tag loses its entry.
export function toggleTag(selections, categoryId, tagId) {
    const next = new Map(selections);
    const tags = new Set(next.get(categoryId) ?? []);
    if (tags.has(tagId)) {
        tags.delete(tagId);
    } else {
        tags.add(tagId);
    }
    if (tags.size === 0) {
        next.delete(categoryId);
    } else {
        next.set(categoryId, tags);
    }
    return next;
}

export function isTagSelected(selections, categoryId, tagId) {
    return selections.get(categoryId)?.has(tagId) ?? false;
}

export function hasFilter(selections, minRating) {
    if (minRating > 0) {
        return true;
    }
    for (const tags of selections.values()) {
        if (tags.size > 0) {
            return true;
        }
    }
    return false;
}

const ascending = (a, b) => a - b;

// The terms for GetFilteredVideos: one per category with a selected tag, in
// ascending category id, each with its tag ids ascending.
export function buildFilterTerms(selections) {
    return [...selections.entries()]
        .filter(([, tags]) => tags.size > 0)
        .sort(([a], [b]) => a - b)
        .map(([categoryId, tags]) => ({ category_id: categoryId, tag_ids: [...tags].sort(ascending) }));
}

// The whole filter as one plain object that JSON keeps as it is:
//   tags           [{category_id, tag_ids}], as buildFilterTerms gives them
//   minRating      0 to 5 (0: any)
//   maxRating      0 to 5 (0: any; 5 narrows nothing either)
//   unrated        rating 0 only
//   noTags         clips that carry no tag
//   longerThan     whole seconds (0: any)
//   shorterThan    whole seconds (0: any)
//   withoutTagIds  tag ids a clip must not carry, ascending
//   played         'not_played', 'played' or '' for either
export function emptyFilterState() {
    return {
        tags: [],
        minRating: 0,
        maxRating: 0,
        unrated: false,
        noTags: false,
        longerThan: 0,
        shorterThan: 0,
        withoutTagIds: [],
        played: '',
    };
}

const PLAYED_TERMS = ['not_played', 'played'];
const wholeNumber = (value, largest) => (Number.isInteger(value) && value >= 0 && value <= largest ? value : 0);
const ids = (list) =>
    Array.isArray(list) ? [...new Set(list.filter((id) => Number.isInteger(id)))].sort(ascending) : [];

// Any value made into a state: what does not fit is left at its empty value.
export function normalFilterState(given) {
    const state = given && typeof given === 'object' ? given : {};
    const tags = (Array.isArray(state.tags) ? state.tags : [])
        .filter((term) => Number.isInteger(term?.category_id))
        .map((term) => ({ category_id: term.category_id, tag_ids: ids(term.tag_ids) }))
        .filter((term) => term.tag_ids.length > 0)
        .sort((a, b) => a.category_id - b.category_id);
    return {
        tags,
        minRating: wholeNumber(state.minRating, 5),
        maxRating: wholeNumber(state.maxRating, 5),
        unrated: state.unrated === true,
        noTags: state.noTags === true,
        longerThan: wholeNumber(state.longerThan, MAX_LENGTH),
        shorterThan: wholeNumber(state.shorterThan, MAX_LENGTH),
        withoutTagIds: ids(state.withoutTagIds),
        played: PLAYED_TERMS.includes(state.played) ? state.played : '',
    };
}

export const filterStateToJson = (state) => JSON.stringify(normalFilterState(state));

// Text that is not a state's JSON gives the empty state.
export function filterStateFromJson(text) {
    try {
        return normalFilterState(JSON.parse(text));
    } catch {
        return emptyFilterState();
    }
}

// The selections map of a state's tags, as the panel keeps them.
export const selectionsOf = (state) => new Map(state.tags.map((term) => [term.category_id, new Set(term.tag_ids)]));

// Whether a state uses any term that GetFilteredVideos and the played term
// do not know.
export const usesFurtherTerms = (state) =>
    (state.maxRating > 0 && state.maxRating < 5) ||
    state.unrated ||
    state.noTags ||
    state.longerThan > 0 ||
    state.shorterThan > 0 ||
    state.withoutTagIds.length > 0;

export const stateHasFilter = (state) =>
    state.tags.length > 0 || state.minRating > 0 || state.played !== '' || usesFurtherTerms(state);

// The record GetVideosMatching takes.
export const clipFilterOf = (state) => ({
    terms: state.tags,
    min_rating: state.minRating,
    max_rating: state.maxRating,
    unrated: state.unrated,
    no_tags: state.noTags,
    longer_than: state.longerThan,
    shorter_than: state.shorterThan,
    without_tag_ids: state.withoutTagIds,
    played: state.played,
});

// Lengths as the user writes them: minutes and seconds ("2:05"), with
// hours before them ("1:02:05", as the playlist shows long clips) or whole
// minutes ("3"). Anything else is null.
const MAX_LENGTH = 99 * 3600 + 59 * 60 + 59;
export function parseLength(text) {
    const parts = String(text ?? '')
        .trim()
        .split(':');
    if (parts.length > 3 || !parts.every((part) => /^\d{1,4}$/.test(part))) return null;
    const numbers = parts.map(Number);
    // Every part after the first counts up to 59, in two digits.
    if (parts.slice(1).some((part, index) => part.length !== 2 || numbers[index + 1] > 59)) return null;
    const [first, ...rest] = numbers;
    const total = parts.length === 1 ? first * 60 : rest.reduce((sum, part) => sum * 60 + part, first);
    return total <= MAX_LENGTH ? total : null;
}

// The chips of a state's further terms, in the order the section lists them:
// {term, key, params} with `key` the message and `term` what removing the
// chip clears ('without:ID' for one excluded tag). tagName(id) names a tag.
export function furtherTermChips(state, tagName, lengthText) {
    const chips = [];
    if (state.unrated) chips.push({ term: 'unrated', key: 'playlist.termUnrated', params: {} });
    if (state.noTags) chips.push({ term: 'noTags', key: 'playlist.termNoTags', params: {} });
    if (state.maxRating > 0 && state.maxRating < 5)
        chips.push({ term: 'maxRating', key: 'playlist.maxRatingChip', params: { rating: state.maxRating } });
    if (state.longerThan > 0)
        chips.push({
            term: 'longerThan',
            key: 'playlist.longerThanChip',
            params: { length: lengthText(state.longerThan) },
        });
    if (state.shorterThan > 0)
        chips.push({
            term: 'shorterThan',
            key: 'playlist.shorterThanChip',
            params: { length: lengthText(state.shorterThan) },
        });
    for (const id of state.withoutTagIds)
        chips.push({ term: `without:${id}`, key: 'playlist.withoutChip', params: { tag: tagName(id) } });
    return chips;
}

// The state without the term a chip names.
export function withoutTerm(state, term) {
    if (term.startsWith('without:')) {
        const id = Number(term.slice('without:'.length));
        return { ...state, withoutTagIds: state.withoutTagIds.filter((tagId) => tagId !== id) };
    }
    const empty = emptyFilterState();
    return Object.hasOwn(empty, term) ? { ...state, [term]: empty[term] } : state;
}
