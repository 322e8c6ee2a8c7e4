// Which picture of a clip's preview sheet shows a moment, and where it lies
// in the sheet. A sheet's index names its moments (seconds, rising, the
// first at 0) and its grid: pictures left to right, row after row.

// The last moment at or before `seconds` (the first for a time before it).
export function momentIndex(times, seconds) {
    let low = 0;
    let high = times.length - 1;
    if (high < 0) return -1;
    while (low < high) {
        const middle = Math.ceil((low + high) / 2);
        if (times[middle] <= seconds) low = middle;
        else high = middle - 1;
    }
    return low;
}

// Where picture `index` lies in the sheet, as the offsets that bring it
// into a box of the picture's own size. The sheet is drawn as an <img
// crossorigin> (a CSS background would be fetched without saying whose page
// asks, and the server answers only the interface's own).
export function tilePlace(sheet, index) {
    const column = index % sheet.columns;
    const row = Math.floor(index / sheet.columns);
    return {
        box: { width: `${sheet.tileWidth}px`, height: `${sheet.tileHeight}px` },
        sheet: { left: `${-column * sheet.tileWidth}px`, top: `${-row * sheet.tileHeight}px` },
    };
}

// A sheet's index as the server sends it, checked; null when it is not one.
export function readSheetIndex(json) {
    const times = json?.times;
    const sheet = {
        times,
        columns: json?.columns,
        rows: json?.rows,
        tileWidth: json?.tile_width,
        tileHeight: json?.tile_height,
        duration: json?.duration,
    };
    const counts = [sheet.columns, sheet.rows, sheet.tileWidth, sheet.tileHeight];
    if (!Array.isArray(times) || times.length === 0 || !counts.every((n) => Number.isInteger(n) && n > 0)) {
        return null;
    }
    if (!times.every(Number.isFinite) || times.length > sheet.columns * sheet.rows) return null;
    return sheet;
}
