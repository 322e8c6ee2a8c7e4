#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "store/clip_fingerprints.h"
#include "store/library.h"

namespace tessel {

// One scan of the clip folder `folder` (nothing happens when it is empty):
// walks it, inserts a row for every new clip file (a regular file, a link
// followed), then marks every clip row playable or not by whether the walk
// met its file. A file that is exactly one clip's file again (same size,
// time to the nanosecond and edges), of a clip that was there when the
// program last looked (or, with `since`, left while it watched) and has
// left its path, brings that clip's row, so a clip renamed or moved while
// the program was closed keeps its rating and tags, also onto a path that
// had a row (which steps aside). Each clip's file size goes on record.
// Progress and failures are single lines on `out`, each flushed at once.
void scanFolder(const std::string& folder, Library& library, std::FILE* out = stdout,
                WatchedSince since = 0);

// The same for the folder the settings name at the moment of the call.
inline void scanFolder(const Config& config, Library& library, std::FILE* out = stdout) {
    scanFolder(config.videoPath(), library, out);
}

// What changed inside the folder, as the folder watch saw it.
struct FolderChanges {
    // Files and folders renamed or moved within the folder, in order: their
    // rows follow them.
    struct Move {
        std::string from;
        std::string to;
        bool isFolder;
    };
    std::vector<Move> moves;
    // Files and folders (relative paths) to look at again: each is walked as
    // a scan walks the folder, and the rows at or under it are marked by
    // whether their files were met.
    std::vector<std::string> parts;
    // Files still being written: left alone until they are complete.
    std::function<bool(const std::string& relativePath)> stillWritten;
    // Since when the folder is watched (see WatchedSince).
    WatchedSince watchedSince = 0;
};

// Brings the library in step with the changes; prints failures only. False
// when nothing could be looked at (no connection to the library).
bool scanFolderChanges(const std::string& folder, const FolderChanges& changes, Library& library,
                       std::FILE* out = stdout);

}  // namespace tessel
