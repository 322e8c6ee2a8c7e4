// What the play list is sorted by beyond each clip's record: its length,
// file size, file date, play count and last play, as the back end sends them
// (parallel lists in ascending id, 0 for a value not known), with a lookup
// by clip id. Made once per answer and never changed, so a sort made with
// one answer can be kept for it.

let made = 0;

export function makeClipFacts(answer) {
    const ids = Array.isArray(answer?.id) ? answer.id : [];
    const indexOf = new Map();
    ids.forEach((id, index) => indexOf.set(id, index));
    const column = (name) => (Array.isArray(answer?.[name]) ? answer[name] : []);
    return Object.freeze({
        version: ++made,
        indexOf,
        duration: column('duration'),
        file_size: column('file_size'),
        file_date: column('file_date'),
        play_count: column('play_count'),
        last_played: column('last_played'),
    });
}

// The clip's value of `field`, or undefined when the facts do not know the clip.
export function factOf(facts, field, id) {
    const index = facts?.indexOf.get(id);
    return index === undefined ? undefined : facts[field][index];
}
