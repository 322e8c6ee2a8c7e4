#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "store/library.h"

namespace tessel {

// The pass after a scan: every playable clip whose file is new or changed
// since it was last read gets its fingerprint (what tells it again after a
// rename) and its length in whole seconds on record. `parts` (relative
// paths) narrow it to the clips at or under them; `stop` ends it early. Runs in the background: the
// scan that found the clips is done before it starts.
void recordClipFacts(const std::string& folder, Library& library,
                     const std::vector<std::string>& parts = {},
                     const std::atomic<bool>* stop = nullptr);

}  // namespace tessel
