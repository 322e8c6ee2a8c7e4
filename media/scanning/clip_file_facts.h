#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"

namespace tessel {

// What one read of a clip file tells: the hash of its first and last 64 KiB
// (SHA-256, hex) that recognises it under another name, and its length in
// whole seconds when its container's header says.
struct ClipFileFacts {
    std::string edgeHash;
    std::optional<int64_t> lengthSeconds;
};

// Reads the file's two ends and its container header (MP4, Matroska and
// WebM, AVI); no decoder runs, so a damaged file costs nothing but its
// missing length.
Result<ClipFileFacts> readClipFileFacts(const std::string& path);

// Only the hash, for telling a file met under a new name.
Result<std::string> readEdgeHash(const std::string& path);

}  // namespace tessel
