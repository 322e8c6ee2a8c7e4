#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "store/library.h"

namespace tessel {

// The pass after a scan: every playable clip whose file is new or changed
// since it was last read gets its fingerprint (what tells it again after a
// rename) and its length in whole seconds on record. `inScope` narrows it to
// some clips; `stop` ends it early. Runs in the background: the scan that
// found the clips is done before it starts.
void recordClipFacts(const std::string& folder, Library& library,
                     const std::function<bool(const std::string& filePath)>& inScope = nullptr,
                     const std::atomic<bool>* stop = nullptr);

}  // namespace tessel
