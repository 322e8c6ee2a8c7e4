#pragma once

#include <string>

#include "core/error.h"

namespace tessel {

// Where a file went in the desktop's Trash (the freedesktop.org layout that
// file managers restore from): the file itself and its .trashinfo.
struct TrashPlace {
    std::string file;
    std::string info;
};

// Moves the file to the Trash through GIO and finds where it went.
Result<TrashPlace> moveToTrash(const std::string& path);

// Moves a trashed file back to where it was, and drops its .trashinfo. Only
// when the .trashinfo still names that path and nothing lies there now.
Error restoreFromTrash(const TrashPlace& place, const std::string& originalPath);

// The folder the user finds the trashed file in.
std::string trashFolderOf(const TrashPlace& place);

}  // namespace tessel
