#pragma once

#include <cstdint>

#include "core/error.h"
#include "store/library.h"

namespace tessel {

// Reads a nullable integer column of the current row: NULL reads as 0; a
// text or real value counts only when it is a whole number. Anything else
// fails the row with "cannot read column NAME value "..." as an integer",
// the same rule for every list the library gives.
Result<int64_t> readIntegerColumn(const Statement& row, int column, const char* name);

}  // namespace tessel
