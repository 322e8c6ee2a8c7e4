// When a clip resumes and when a play counts. Lengths and positions are in
// seconds; the length is the player's, since the library may not know it.

export const RESUME_CHOICES = ['longer_than_a_minute', 'always', 'never'];
export const DEFAULT_RESUME_CHOICE = 'longer_than_a_minute';

const SHORTEST_RESUMED = 60; // under "Longer than a minute"
const LEAST_WATCHED = 5;
const LEAST_LEFT = 5;
const LEAST_LEFT_SHARE = 0.05;
const COUNTED_AFTER = 10;

// Where a clip left at `position` starts again: there, or 0 for the start.
// A clip barely begun or nearly over starts from the beginning.
export function resumePoint({ choice, length, position }) {
    if (choice === 'never') return 0;
    if (!(length > 0) || !(position > 0)) return 0;
    if (choice !== 'always' && length < SHORTEST_RESUMED) return 0;
    if (position < LEAST_WATCHED) return 0;
    if (length - position < Math.max(LEAST_LEFT, length * LEAST_LEFT_SHARE)) return 0;
    return position;
}

// Seconds of watching after which a play is counted: 10 s, or half of a
// shorter clip.
export function countedAfter(length) {
    return length > 0 ? Math.min(COUNTED_AFTER, length / 2) : COUNTED_AFTER;
}
