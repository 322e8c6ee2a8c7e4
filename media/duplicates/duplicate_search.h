#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "store/library.h"

namespace tessel {

// A clip file the search could not read, and why.
struct UnreadableClip {
    int64_t videoId = 0;
    std::string filePath;
    std::string reason;
};

// Groups of playable clips (ids, ascending) whose files hold the same bytes,
// and the files that could not be read.
struct DuplicateSearchResult {
    std::vector<std::vector<int64_t>> groups;
    std::vector<UnreadableClip> unreadable;
};

// Finds the clips of `folder` whose files are byte for byte the same. Only
// clips of equal size are compared; of those, files larger than their two
// hashed ends are told apart by the ends first (the fingerprint on record
// when it still fits the file), and only the files still tied are read
// whole. Whole-file hashes are kept and used again while a file keeps its
// size and time. A file that cannot be read is left out, noted in the result
// and in a line on `out`. `stop` ends it early, with a partial result.
Result<DuplicateSearchResult> findDuplicateClips(const std::string& folder, Library& library,
                                                 std::FILE* out = stdout,
                                                 const std::atomic<bool>* stop = nullptr);

}  // namespace tessel
