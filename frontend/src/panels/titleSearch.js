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
// and between records.
const FIELD_END = '\n';
const RECORD_END = '\u0000';
const SEPARATORS = /[\n\u0000]/g;

// A record's folded title and path, one line each. A field's own line
// breaks (never typed in the field) must not join it with the next one.
function foldedRecord(video) {
    const title = foldForSearch(video?.title).replace(SEPARATORS, ' ');
    const path = foldForSearch(video?.file_path).replace(SEPARATORS, ' ');
    return `${title}${FIELD_END}${path}`;
}

// A list with its folded titles and paths laid end to end in one text, so
// that a keystroke is one native substring scan over the whole library.
// Folding a long list takes longer than a frame: `prepareSome` does it a
// slice at a time while the window is idle, and the first search finishes
// whatever is left.
export class SearchIndex {
    constructor(list) {
        this.list = list;
        this.parts = new Array(list.length);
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
        const { list, parts } = this;
        while (this.folded < list.length) {
            // Look at the clock every few records only.
            const stop = Math.min(list.length, this.folded + 256);
            for (; this.folded < stop; this.folded += 1) parts[this.folded] = foldedRecord(list[this.folded]);
            if (now() >= deadline) break;
        }
        if (this.folded < list.length) return false;
        this.finish();
        return true;
    }

    prepare() {
        this.prepareSome(Infinity);
    }

    finish() {
        const { parts } = this;
        const starts = new Int32Array(parts.length + 1);
        let offset = 0;
        for (let i = 0; i < parts.length; i += 1) {
            starts[i] = offset;
            offset += parts[i].length + 1;
        }
        starts[parts.length] = offset;
        this.text = parts.join(RECORD_END) + RECORD_END;
        this.starts = starts;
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
        const found = [];
        if (needle.length === 1) {
            // A single character is found faster record by record than by
            // the engine's scan of the long text.
            const { parts, list } = this;
            for (let i = 0; i < parts.length; i += 1) if (parts[i].includes(needle)) found.push(list[i]);
            return found;
        }
        let position = this.text.indexOf(needle);
        while (position >= 0) {
            const index = this.recordAt(position);
            found.push(this.list[index]);
            position = this.text.indexOf(needle, this.starts[index + 1]);
        }
        return found;
    }
}
