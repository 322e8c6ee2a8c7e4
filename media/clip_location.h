#pragma once

#include <optional>
#include <string>

namespace tessel {

// The full path of the clip named `relativeName` (a path relative to the clip
// folder, already percent-decoded), cleaned lexically. Nothing when no folder
// is set, the name is empty or holds a NUL, or the cleaned path leaves the
// folder.
std::optional<std::string> clipPathInsideFolder(const std::string& folderSetting,
                                                const std::string& relativeName);

}  // namespace tessel
