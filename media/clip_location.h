#pragma once

#include <optional>
#include <string>

namespace tessel {

// Whether a name that leads back to the clip folder itself ("", ".", "a/..")
// counts as a place in it: the clip route lets the file system answer for
// it (a folder is no clip), the other users refuse it as a bad name.
enum class FolderItself { Refused, Allowed };

// The full path of the clip named `relativeName` (a path relative to the clip
// folder, already percent-decoded), cleaned lexically. Nothing when no folder
// is set, the name is empty or holds a NUL, or the cleaned path leaves the
// folder. Every route that maps an address to a file asks here.
std::optional<std::string> clipPathInsideFolder(const std::string& folderSetting,
                                                const std::string& relativeName,
                                                FolderItself folderItself = FolderItself::Refused);

}  // namespace tessel
