#pragma once

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "store/library.h"
#include "store/records.h"

namespace tessel {

// The clips of each group of ids as the library holds them now. Clips no
// longer playable (moved to the Trash meanwhile) are left out, and so is a
// group with fewer than two clips left. Groups and clips keep their order.
Result<std::vector<DuplicateGroup>> readDuplicateGroups(
    Library& library, const std::vector<std::vector<int64_t>>& groups);

}  // namespace tessel
