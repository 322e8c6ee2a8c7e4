#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "store/library.h"

namespace tessel {

// What a clip file's whole content hashes to, with the size and time (in
// nanoseconds) of the file when it was read: a hash whose file no longer has
// that size and time is stale. Kept in a table of its own beside the five.
struct ContentHashOnRecord {
    int64_t videoId = 0;
    int64_t fileSize = 0;
    int64_t modifiedNs = 0;
    std::string contentHash;
};

// The edge hash of a clip's fingerprint with the size and time (whole
// seconds) it was taken at.
struct EdgeHashOnRecord {
    int64_t fileSize = 0;
    int64_t modifiedAt = 0;
    std::string edgeHash;
};

// A playable clip whose recorded size (above 0) another playable clip shares,
// with what is on record of its content.
struct DuplicateCandidate {
    int64_t videoId = 0;
    std::string filePath;
    int64_t recordedSize = 0;
    std::optional<EdgeHashOnRecord> edge;
    std::optional<ContentHashOnRecord> content;
};

// Creates the table (and the fingerprints' table the candidates read) when
// missing.
Error ensureClipContentHashTable(Library& library);

// Every candidate, by size and then by id.
Error eachDuplicateCandidate(Library& library,
                             const std::function<void(DuplicateCandidate)>& onCandidate);

// Stores the hashes, replacing what was on record for their clips, in one
// transaction.
Error recordContentHashes(Library& library, const std::vector<ContentHashOnRecord>& hashes);

}  // namespace tessel
