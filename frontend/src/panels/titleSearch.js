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
export function foldForSearch(text) {
    if (text == null) return '';
    return String(text).normalize('NFKC').toLowerCase().toUpperCase().toLowerCase();
}

// A list with its folded titles and paths, made once per list so that each
// keystroke only compares.
export class SearchIndex {
    constructor(list) {
        this.list = list;
        this.titles = null;
        this.paths = null;
    }

    // The folded texts are made on the first search, not with the list:
    // most lists are never searched.
    prepare() {
        if (this.titles) return;
        this.titles = this.list.map((video) => foldForSearch(video?.title));
        this.paths = this.list.map((video) => foldForSearch(video?.file_path));
    }

    // The records whose title or path holds the query, in list order. An
    // empty query (or one of spaces only) narrows nothing and answers the
    // list itself.
    narrow(query) {
        const needle = foldForSearch(query).trim();
        if (!needle) return this.list;
        this.prepare();
        const { list, titles, paths } = this;
        const found = [];
        for (let i = 0; i < list.length; i += 1) {
            if (titles[i].includes(needle) || paths[i].includes(needle)) found.push(list[i]);
        }
        return found;
    }
}
