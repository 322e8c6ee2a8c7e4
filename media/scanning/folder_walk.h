#pragma once

#include <functional>
#include <string>

#include "core/error.h"

namespace tessel {

// One entry met by the walk. `relativePath` is relative to the walk root
// ("." for the root itself).
struct WalkEntry {
    const std::string& fullPath;
    const std::string& relativePath;
    const std::string& name;
    bool isDirectory;
};

// Depth-first walk of `root`: a directory comes before its entries, entries
// in ascending byte order of their names, each subdirectory walked to its
// end before the next entry. Symbolic links are never followed, the root
// included. The first error (root not examinable, a directory not listable,
// an entry not examinable) ends the walk and is returned; entries visited
// before it stay visited.
Error walkFolder(const std::string& root, const std::function<void(const WalkEntry&)>& visit);

}  // namespace tessel
