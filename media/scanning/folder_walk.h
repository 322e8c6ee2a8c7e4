#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/error.h"

namespace tessel {

// What stat tells of a file, symbolic links followed.
struct FileFacts {
    bool isRegular;
    int64_t size;
    int64_t modifiedAt;  // seconds since the epoch
    int64_t modifiedNs = 0;  // the nanoseconds within that second
};

// One entry met by the walk. `relativePath` is relative to the walk root
// ("." for the root itself). `facts` is set for files the walk was asked
// to examine, when stat could.
struct WalkEntry {
    const std::string& fullPath;
    const std::string& relativePath;
    const std::string& name;
    bool isDirectory;
    const FileFacts* facts = nullptr;
};

// Depth-first walk of `root`: a directory comes before its entries, entries
// in ascending byte order of their names, each subdirectory walked to its
// end before the next entry. Symbolic links are never followed, the root
// included. The first error (root not examinable, a directory not listable,
// an entry not examinable) ends the walk and is returned; entries visited
// before it stay visited. Files whose names `examine` accepts get their
// facts, read while their directory is open (cheaper than a stat by path).
Error walkFolder(const std::string& root, const std::function<void(const WalkEntry&)>& visit,
                 const std::function<bool(const std::string&)>& examine = nullptr);

}  // namespace tessel
