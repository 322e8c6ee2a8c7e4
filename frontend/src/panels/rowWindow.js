// Layout of a long list of rows of varying height of which only those in view
// are drawn. Rows start at an estimated height and take their measured height
// once drawn; offsets are prefix sums, rebuilt lazily after a change.
export class RowHeights {
    constructor(count, estimate) {
        this.estimate = estimate;
        this.heights = new Float64Array(count).fill(estimate);
        this.offsets = new Float64Array(count + 1);
        this.dirty = true;
    }

    get count() {
        return this.heights.length;
    }

    // Returns whether the height changed enough to move the rows below it.
    setHeight(index, height) {
        if (index < 0 || index >= this.count || !(height > 0)) {
            return false;
        }
        if (Math.abs(this.heights[index] - height) < 0.5) {
            return false;
        }
        this.heights[index] = height;
        this.dirty = true;
        return true;
    }

    heightOf(index) {
        return this.heights[index];
    }

    offsetOf(index) {
        this.rebuild();
        return this.offsets[Math.max(0, Math.min(index, this.count))];
    }

    get total() {
        return this.offsetOf(this.count);
    }

    // The index of the row that covers vertical position y (clamped to the rows).
    indexAt(y) {
        this.rebuild();
        let low = 0;
        let high = this.count - 1;
        while (low < high) {
            const middle = (low + high + 1) >> 1;
            if (this.offsets[middle] <= y) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        return Math.max(0, low);
    }

    rebuild() {
        if (!this.dirty) {
            return;
        }
        let sum = 0;
        for (let i = 0; i < this.count; i += 1) {
            this.offsets[i] = sum;
            sum += this.heights[i];
        }
        this.offsets[this.count] = sum;
        this.dirty = false;
    }
}

// The rows to draw for a viewport at `top` of height `height`, with `overscan`
// extra rows on either side: [start, end).
export function visibleRange(rows, top, height, overscan) {
    if (rows.count === 0) {
        return { start: 0, end: 0 };
    }
    const first = rows.indexAt(Math.max(0, top));
    const last = rows.indexAt(Math.max(0, top + height));
    return {
        start: Math.max(0, first - overscan),
        end: Math.min(rows.count, last + 1 + overscan),
    };
}
