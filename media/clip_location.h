#pragma once

#include <optional>
#include <string>

#include "media/unique_fd.h"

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

// Opens the file at `fullPath` (an answer of clipPathInsideFolder for the
// same setting) as the scanner reaches it: no folder on the way from the
// clip folder is a symbolic link, since the walk never enters one; a link
// in the last place is followed, as for a clip file. The last element is
// opened with `flags`. On failure the descriptor is empty and errno tells
// why (ENOENT also for a folder link on the way).
UniqueFd openReachableInFolder(const std::string& folderSetting, const std::string& fullPath,
                               int flags);

}  // namespace tessel
