/*
 * Reads a column as a 64-bit integer whichever type SQLite stored it as: NULL counts as 0, whole
 * reals and decimal text are converted, and anything else is an error naming the column and value.
 */
#include "store/integer_column.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tessel {

Result<int64_t> readIntegerColumn(const Statement& row, int column, const char* name) {
    switch (row.columnType(column)) {
        case SQLITE_NULL:
            return Result<int64_t>::ok(0);
        case SQLITE_INTEGER:
            return Result<int64_t>::ok(row.columnInt(column));
        default:
            break;
    }
    const std::string text = row.columnText(column);
    int64_t value = 0;
    if (row.columnType(column) == SQLITE_FLOAT) {
        double real = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), real);
        // 3.0 gives 3 and 3.5 is refused. The bounds lie just inside the int64_t range of about
        // 9.22e18, beyond which the cast would be undefined.
        if (ec == std::errc() && std::trunc(real) == real && real >= -9.2e18 && real <= 9.2e18) {
            return Result<int64_t>::ok(static_cast<int64_t>(real));
        }
    } else {
        const char* first = text.data();
        const char* last = text.data() + text.size();
        // std::from_chars does not accept a leading plus sign, so it is skipped: "+12" gives 12.
        // "12a" fails because parsing stops before the end.
        if (first != last && *first == '+') ++first;
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && end == last && first != last) return Result<int64_t>::ok(value);
    }
    return Result<int64_t>::fail("cannot read column " + std::string(name) + " value \"" + text +
                                 "\" as an integer");
}

}  // namespace tessel
