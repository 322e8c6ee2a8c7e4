// What the play list must hold, worked out from the library's rows alone
// (read with sqlite3) and from what the soak itself set: the filter, the
// search and the sort. Written apart from the page's own code, from the
// rules the program promises: the library's order is the list query's;
// every other order is a stable sort of it (ties keep that order either
// way); titles and paths by the collation with digits as numbers; lengths
// and sizes not known sort last in either direction; the search finds the
// typed text in the title or the path, with case and width folded.

const soakCollator = new Intl.Collator('en', { numeric: true, sensitivity: 'variant' })

function soakFold(text) {
  return String(text ?? '').normalize('NFKC').toLowerCase().toUpperCase().toLowerCase()
}

// A NULL title reads as the clip's path, as the service gives it.
const recordTitle = (record) => (record.title === null || record.title === undefined ? record.file_path : record.title)

function soakSplitPath(path) {
  const slash = path.lastIndexOf('/')
  return slash < 0 ? ['', path] : [path.slice(0, slash), path.slice(slash + 1)]
}

function matchesSearch(record, query) {
  const needle = soakFold(String(query ?? '').replace(/[\n\u0000]/g, '')).trim()
  if (!needle) return true
  return soakFold(recordTitle(record)).includes(needle) || soakFold(record.file_path).includes(needle)
}

// The filter terms the soak sets: a minimum rating and the length bounds.
function matchesFilter(record, filter) {
  const score = Number(record.quality_score) || 0
  const length = Number(record.duration) || 0
  if (filter.minRating > 0 && score < filter.minRating) return false
  if ((filter.longerThan > 0 || filter.shorterThan > 0) && !(length > 0)) return false
  if (filter.longerThan > 0 && !(length > filter.longerThan)) return false
  if (filter.shorterThan > 0 && !(length < filter.shorterThan)) return false
  return true
}

// The sort keys the soak chooses, with how each compares two records.
const SOAK_SORTS = {
  added: null,
  title: (a, b) => soakCollator.compare(a.title || soakSplitPath(a.file_path)[1], b.title || soakSplitPath(b.file_path)[1]),
  path: (a, b) => {
    const [folderA, nameA] = soakSplitPath(a.file_path)
    const [folderB, nameB] = soakSplitPath(b.file_path)
    return soakCollator.compare(folderA, folderB) || soakCollator.compare(nameA, nameB)
  },
  rating: (a, b) => (Number(a.quality_score) || 0) - (Number(b.quality_score) || 0),
  length: 'duration',
  size: 'file_size',
}

function sortRecords(list, { key, descending }) {
  if (key === 'added') return descending ? [...list].reverse() : list
  const rule = SOAK_SORTS[key]
  const indexed = list.map((record, index) => ({ record, index }))
  const sign = descending ? -1 : 1
  if (typeof rule === 'string') {
    const known = (entry) => {
      const value = Number(entry.record[rule])
      return value > 0 ? value : null
    }
    indexed.sort((x, y) => {
      const a = known(x)
      const b = known(y)
      if (a === null || b === null) return (a === null) - (b === null) || x.index - y.index
      return sign * (a - b) || x.index - y.index
    })
  } else {
    indexed.sort((x, y) => sign * rule(x.record, y.record) || x.index - y.index)
  }
  return indexed.map((entry) => entry.record)
}

// The play list: the library filtered, sorted and searched.
function expectedPlayList(library, state) {
  const kept = library.filter((record) => matchesFilter(record, state.filter))
  return sortRecords(kept, state.sort).filter((record) => matchesSearch(record, state.search))
}
