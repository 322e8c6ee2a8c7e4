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
