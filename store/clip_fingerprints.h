#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/error.h"
#include "store/library.h"

namespace tessel {

// What tells a clip's file again after it was renamed or moved: its size,
// its modification time (whole seconds) and a hash of its first and last
// 64 KiB. Kept in a table of its own beside the five, so that a library
// file stays readable by a build that does not know it.
struct ClipFingerprint {
    int64_t videoId = 0;
    std::string filePath;  // the clip's file_path as the library holds it
    int64_t fileSize = 0;
    int64_t modifiedAt = 0;
    std::string edgeHash;  // empty until the file was read
};

// Creates the table when it is missing; a library without it still works,
// it just cannot tell a renamed clip.
Error ensureClipFingerprintTable(Library::Connection& connection);

// Hands every fingerprint that has its hash to onFingerprint.
Error eachClipFingerprint(Library::Connection& connection,
                          const std::function<void(const ClipFingerprint&)>& onFingerprint);

// Hands every fingerprint of that size and time to onFingerprint.
Error eachClipFingerprintWith(Library::Connection& connection, int64_t fileSize, int64_t modifiedAt,
                              const std::function<void(const ClipFingerprint&)>& onFingerprint);

// One playable clip as the facts pass sees it: what is on record of its
// file, to tell whether the file must be read again.
struct ClipOnRecord {
    int64_t videoId = 0;
    std::string filePath;
    std::optional<int64_t> fileSize;    // of the fingerprint, when there is one
    std::optional<int64_t> modifiedAt;  // likewise
};

// Every playable clip (at or under the relative path `under`, when given)
// with its fingerprint's size and time, if any.
Error eachPlayableClipOnRecord(Library::Connection& connection, const std::string* under,
                               const std::function<void(const ClipOnRecord&)>& onClip);

// The statements that write what a file was found to be: the fingerprint,
// and the clip's length in whole seconds when it could be read.
extern const char* const kRecordFingerprint;
extern const char* const kRecordDuration;

}  // namespace tessel
