// Narrowing a clip list by what the user types: a case-insensitive substring
// of the title or of the path within the clip folder.
//
// Both sides are folded the same way before they are compared:
// - NFKC, so that full-width letters and digits match their plain forms,
//   half-width katakana match the full-width ones, and a letter written as a
//   base and a combining mark (as some file systems store names) matches the
//   same letter typed whole;
// - lower case, upper case, lower case again, which stands in for Unicode
//   case folding: "ß" and "ẞ" become "ss", so "STRASSE", "straße" and
//   "Straße" find each other, and "Ä" finds "ä".
// Accents are kept: "a" does not find "ä".
const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;

export function foldForSearch(text) {
    if (text == null) return '';
    const plain = String(text);
    // Printable ASCII is its own NFKC form and folds by lower case alone.
    if (PRINTABLE_ASCII.test(plain)) return plain.toLowerCase();
    return plain.normalize('NFKC').toLowerCase().toUpperCase().toLowerCase();
}

// Separators that typed text cannot hold: between a record's title and path,
// and between records. Folding leaves them as they are and never makes them
// from other characters, and neither joins with its neighbours under NFKC
// or changes how they case-map, so a run of records folds as one text
// exactly as each record would on its own.
const FIELD_END = '\n';
const RECORD_END = '\u0000';
const SEPARATORS = /[\n\u0000]/g;

// A field's own line breaks (never typed in the field) must not join it with
// the next one.
const field = (value) => (value == null ? '' : String(value).replace(SEPARATORS, ' '));

// Records folded per run: one native fold over a run of records costs far
// less than one per record, and a run still fits in an idle slice.
const RUN_LENGTH = 512;

// Records [start, end) with their titles and paths, one line each, and each
// record ended, as one text.
function rawRun(list, start, end) {
    let raw = '';
    for (let i = start; i < end; i += 1) {
        const video = list[i];
        raw += field(video?.title) + FIELD_END + field(video?.file_path) + RECORD_END;
    }
    return raw;
}

// The runs of the last list folded whole, raw and folded: a list loaded
// again (the panel reopened, a save) mostly holds the same titles and paths,
// and a run whose text has not changed is not folded a second time.
let lastFolded = { raws: [], folds: [] };

// A list with its folded titles and paths laid end to end in one text, so
// that a keystroke is one native substring scan over the whole library.
// Folding a long list takes longer than a frame: `prepareSome` does it a
// run at a time while the window is idle, and the first search finishes
// whatever is left.
export class SearchIndex {
    constructor(list) {
        this.list = list;
        this.runs = [];
        this.raws = [];
        this.folded = 0;
        this.text = null;
        this.starts = null;
    }

    get ready() {
        return this.text !== null;
    }

    // Folds records for about `budgetMs`; returns whether the index is ready.
    prepareSome(budgetMs, now = () => performance.now()) {
        if (this.ready) return true;
        const deadline = now() + budgetMs;
        const { list } = this;
        while (this.folded < list.length) {
            const stop = Math.min(list.length, this.folded + RUN_LENGTH);
            const run = this.runs.length;
            const raw = rawRun(list, this.folded, stop);
            this.raws.push(raw);
            this.runs.push(lastFolded.raws[run] === raw ? lastFolded.folds[run] : foldForSearch(raw));
            this.folded = stop;
            if (now() >= deadline) break;
        }
        if (this.folded < list.length) return false;
        this.finish();
        return true;
    }

    prepare() {
        this.prepareSome(Infinity);
    }

    // Joins the runs and finds where each record starts.
    finish() {
        const text = this.runs.join('');
        const count = this.list.length;
        const starts = new Int32Array(count + 1);
        let offset = 0;
        for (let i = 0; i < count; i += 1) {
            starts[i] = offset;
            offset = text.indexOf(RECORD_END, offset) + 1;
        }
        starts[count] = text.length;
        this.text = text;
        this.starts = starts;
        lastFolded = { raws: this.raws, folds: this.runs };
        this.raws = [];
        this.runs = [];
    }

    // The record whose text holds the position.
    recordAt(position) {
        const { starts } = this;
        let low = 0;
        let high = this.list.length - 1;
        while (low < high) {
            const middle = (low + high + 1) >> 1;
            if (starts[middle] <= position) low = middle;
            else high = middle - 1;
        }
        return low;
    }

    // The records whose title or path holds the query, in list order. An
    // empty query (or one of spaces only) narrows nothing and answers the
    // list itself.
    narrow(query) {
        const needle = foldForSearch(query).replace(SEPARATORS, '').trim();
        if (!needle) return this.list;
        this.prepare();
        const { text, starts, list } = this;
        const found = [];
        let position = text.indexOf(needle);
        while (position >= 0) {
            const index = this.recordAt(position);
            found.push(list[index]);
            position = text.indexOf(needle, starts[index + 1]);
        }
        return found;
    }
}
