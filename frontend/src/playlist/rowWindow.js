// Layout of a long list of rows of varying height of which only those in view
// are drawn. Rows take their measured height once drawn; rows not drawn yet
// take the mean of those measured (the estimate before any is), so the
// list's length settles as soon as a few rows have been seen. Offsets are
// prefix sums, rebuilt lazily after a change.
export class RowHeights {
    constructor(count, estimate) {
        this.estimate = estimate;
        this.measured = new Float64Array(count); // 0: not measured yet
        this.measuredSum = 0;
        this.measuredCount = 0;
        this.offsets = new Float64Array(count + 1);
        this.dirty = true;
    }

    get count() {
        return this.measured.length;
    }

    get unmeasuredHeight() {
        return this.measuredCount > 0 ? this.measuredSum / this.measuredCount : this.estimate;
    }

    // Returns whether the layout changed enough to move rows: this row's
    // height, or the height taken for the rows not drawn yet. A row measured
    // again at the height it had changes nothing, or drawing the rows would
    // measure them and lay them out again for ever.
    setHeight(index, height) {
        if (index < 0 || index >= this.count || !(height > 0)) {
            return false;
        }
        const previous = this.measured[index];
        const meanBefore = this.unmeasuredHeight;
        const before = previous || meanBefore;
        if (previous) {
            this.measuredSum -= previous;
        } else {
            this.measuredCount += 1;
        }
        this.measured[index] = height;
        this.measuredSum += height;
        this.dirty = true;
        return Math.abs(before - height) >= 0.5 || Math.abs(meanBefore - this.unmeasuredHeight) >= 0.01;
    }

    heightOf(index) {
        return this.measured[index] || this.unmeasuredHeight;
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
        const unmeasured = this.unmeasuredHeight;
        let sum = 0;
        for (let i = 0; i < this.count; i += 1) {
            this.offsets[i] = sum;
            sum += this.measured[i] || unmeasured;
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
