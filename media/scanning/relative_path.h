#pragma once

#include <string>

namespace tessel {

// Whether the relative path `path` is `folder` itself or lies below it; every
// path lies below the empty folder (the clip folder itself).
inline bool isAtOrUnder(const std::string& path, const std::string& folder) {
    if (folder.empty()) return true;
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// `name` inside the relative folder `folder` (the clip folder when empty).
inline std::string joinRelative(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace tessel
