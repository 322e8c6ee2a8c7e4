#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "media/pictures/preview_tiles.h"
#include "media/unique_fd.h"

namespace tessel {

// The program's own cache of preview sheets, $XDG_CACHE_HOME/tesselview/previews
// (or ~/.cache/tesselview/previews), keyed as the desktop's thumbnails are:
// the MD5 of the clip's file URI names its files, and the clip's
// modification time, kept in the index, tells whether they are current.
//   <md5>.jpg        the sheet: the pictures in rows, left to right
//   <md5>.json       its index (PreviewIndex), written after the sheet
//   fail/<md5>.json  a clip that could not be read, with its time
// Every file is written through a temporary file (mode 0600) renamed into
// place; folders are made with mode 0700. Where it lies: usablePreviewRoot()
// (cache_folders.h).

struct PreviewIndex {
    std::string uri;
    long long mtime = 0;
    double duration = 0;  // seconds
    int columns = 0;
    int rows = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    long long sheetSize = 0;  // bytes of the sheet it was written with
    std::vector<double> times;
};

std::string previewSheetPath(const std::string& root, const std::string& uri);
std::string previewIndexPath(const std::string& root, const std::string& uri);
std::string previewFailPath(const std::string& root, const std::string& uri);

// Opens a file of the cache for reading: a regular file, never through a
// link, a FIFO or a device; empty otherwise.
UniqueFd openPreviewFile(const std::string& path);

// Reads an index (a regular file of a few KiB, never through a link);
// nothing when it is missing, malformed or out of bounds.
std::optional<PreviewIndex> readPreviewIndex(const std::string& path);
// The same from an open descriptor (its offset is left alone).
std::optional<PreviewIndex> readPreviewIndex(int fd);

// True when the index (or fail note) names this file in its present
// modification time.
bool previewIsCurrent(const std::string& uri, long long mtime, const std::string& absolutePath,
                      const struct stat& info);

// Packs the pictures into one JPEG sheet and writes it with its index.
Error writePreviewSheet(const std::string& root, const std::string& uri, long long mtime,
                        const PreviewTiles& tiles);

// Notes a clip that could not be read, or tells whether its note is current.
Error writePreviewFailNote(const std::string& root, const std::string& uri, long long mtime,
                           const std::string& why);
bool previewFailedBefore(const std::string& root, const std::string& uri,
                         const std::string& absolutePath, const struct stat& info);

// Marks a sheet as used now, so that the bound removes it last.
void touchPreview(const std::string& root, const std::string& uri);

// Removes whole entries (sheet and index), least recently written or used
// first, until the cache holds at most `maxBytes`; also the temporary files
// of writes cut short more than a minute ago.
void boundPreviewCache(const std::string& root, uint64_t maxBytes);

}  // namespace tessel
