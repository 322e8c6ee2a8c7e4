#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/error.h"
#include "store/library.h"

namespace tessel {

// A file's modification time: whole seconds, and the nanoseconds within
// the second when they are known (fingerprints written by older builds
// have none).
struct FileTime {
    int64_t seconds = 0;
    std::optional<int64_t> nanoseconds;
    // Equal when the seconds are, and the nanoseconds too where both are known.
    bool sameAs(const FileTime& other) const {
        return seconds == other.seconds &&
               (!nanoseconds || !other.nanoseconds || *nanoseconds == *other.nanoseconds);
    }
};

// What tells a clip's file again after it was renamed or moved: its size,
// its modification time (to the nanosecond) and a hash of its first and
// last 64 KiB. Kept in a table of its own beside the five, so that a
// library file stays readable by a build that does not know it.
struct ClipFingerprint {
    int64_t videoId = 0;
    std::string filePath;  // the clip's file_path as the library holds it
    int64_t fileSize = 0;
    FileTime modified;
    std::string edgeHash;  // empty until the file was read
    // Whether the clip was there when the program last looked (or left
    // while this run was watching): only such a clip can have moved.
    bool present = false;
    // Whether its row was made while the program watched (see WatchedSince).
    bool arrivedWhileWatched = false;
};

// Rows whose file went while the program watched since this time (seconds
// since the epoch) still count as present; 0 for none.
using WatchedSince = int64_t;

// Creates the table when it is missing; a library without it still works,
// it just cannot tell a renamed clip.
Error ensureClipFingerprintTable(Library::Connection& connection);

// Hands every fingerprint that has its hash to onFingerprint.
Error eachClipFingerprint(Library::Connection& connection, WatchedSince since,
                          const std::function<void(const ClipFingerprint&)>& onFingerprint);

// Hands every fingerprint of that size and time (whole seconds) to
// onFingerprint.
Error eachClipFingerprintWith(Library::Connection& connection, int64_t fileSize, int64_t modifiedAt,
                              WatchedSince since,
                              const std::function<void(const ClipFingerprint&)>& onFingerprint);

// The fingerprint of the clip at that path, if it has one.
std::optional<ClipFingerprint> clipFingerprintAt(Library::Connection& connection,
                                                 const std::string& filePath, WatchedSince since);

// Whether the user gave the clip anything: a rating or a tag.
bool clipHoldsUserData(Library::Connection& connection, int64_t videoId);

// One playable clip as the facts pass sees it: what is on record of its
// file, to tell whether the file must be read again.
struct ClipOnRecord {
    int64_t videoId = 0;
    std::string filePath;
    std::optional<int64_t> fileSize;    // of the fingerprint, when there is one
    std::optional<int64_t> modifiedAt;  // likewise
    std::optional<int64_t> modifiedNs;  // likewise, when known
};

// Every playable clip (at or under the relative path `under`, when given)
// with its fingerprint's size and time, if any.
Error eachPlayableClipOnRecord(Library::Connection& connection, const std::string* under,
                               const std::function<void(const ClipOnRecord&)>& onClip);

// The statements that write what a file was found to be: the fingerprint
// (?1 id, ?2 size, ?3 seconds, ?4 hash, ?5 nanoseconds since the epoch),
// the time alone where only its nanoseconds were missing (?1 id, ?2
// nanoseconds since the epoch), and the clip's length in whole seconds
// when it could be read.
extern const char* const kRecordFingerprint;
extern const char* const kRecordFingerprintNanoseconds;
extern const char* const kRecordDuration;

}  // namespace tessel
