#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "core/error.h"

namespace tessel {

// Where a file went in the desktop's Trash (the freedesktop.org layout that
// file managers restore from): the file itself and its .trashinfo.
struct TrashPlace {
    std::string file;
    std::string info;
};

// Which file a path names: a move to the Trash is a rename, so the file
// keeps it there.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// The identity of the file at the path itself (a link is not followed).
std::optional<FileIdentity> identityOf(const std::string& path);

// Moves the file to the Trash through GIO and finds where it went.
Result<TrashPlace> moveToTrash(const std::string& path);

// Where a file that was at the path lies in the Trash, if it is there.
std::optional<TrashPlace> findInTrash(const std::string& path, const FileIdentity& identity);

// Drops the .trashinfo that a move of the file cut short left in the Trash
// with no file beside it.
void dropInfoLeftBehind(const std::string& path);

// Moves a trashed file back to where it was, and drops its .trashinfo. Only
// when the .trashinfo still names that path and nothing lies there now.
Error restoreFromTrash(const TrashPlace& place, const std::string& originalPath);

// The folder the user finds the trashed file in.
std::string trashFolderOf(const TrashPlace& place);

}  // namespace tessel
