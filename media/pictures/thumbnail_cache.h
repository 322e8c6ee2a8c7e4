#pragma once

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/error.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace tessel {

// The two sizes of the desktop's shared thumbnail cache that the playlist
// draws: pictures fit in a square of this many pixels.
enum class ThumbnailSize { Normal, Large };
int thumbnailEdge(ThumbnailSize size);
const char* thumbnailFolderName(ThumbnailSize size);
// "normal" or "large"; nothing else.
std::optional<ThumbnailSize> parseThumbnailSize(const std::string& name);

// The cache root: $XDG_CACHE_HOME/thumbnails when that is an absolute path,
// else $HOME/.cache/thumbnails. Empty when neither can be used.
std::string thumbnailRoot();

// The file URI other desktop programs name the file by: "file://" and the
// absolute path with every byte outside the URI path characters escaped as
// %XX, whether or not the name is valid UTF-8.
std::string fileUriForPath(const std::string& absolutePath);

// Where the picture of the file with this URI lives: root/<size>/<md5>.png.
std::string thumbnailPathFor(const std::string& root, ThumbnailSize size, const std::string& uri);
// Where a failed attempt of this program is recorded: root/fail/<name>-<version>/<md5>.png.
std::string failRecordPathFor(const std::string& root, const std::string& uri);
// The folder of those records: root/fail/<name>-<version>.
std::string failRecordFolder(const std::string& root);

// Cache entries are written by any program of the user: an entry is read
// only when it is a regular file (never through a symbolic link, never
// waiting on a FIFO or a device) of at most this many bytes, whose PNG
// header gives at most this many pixels a side (the large size is 256;
// the rest is slack for other writers).
inline constexpr long long kMaxCacheEntryBytes = 4 << 20;
inline constexpr int kMaxCacheEntrySide = 512;

// Opens a cache entry under the rules above; -1 when it is missing or
// breaks them. The caller closes it.
int openCacheEntry(const std::string& path);

// The text keys of a thumbnail PNG that decide whether it is still current.
struct ThumbnailKeys {
    std::string uri;
    long long mtime = 0;
    std::optional<long long> lengthSeconds;  // Thumb::Movie::Length
};

// Reads the keys of a thumbnail (or a failure record); nothing when the file
// is missing, breaks the rules above, is no readable PNG, or lacks
// Thumb::URI or Thumb::MTime. The size and dimensions are checked before
// anything is decoded.
std::optional<ThumbnailKeys> readThumbnailKeys(const std::string& pngPath);
// The same from an entry opened with openCacheEntry (its offset is left alone).
std::optional<ThumbnailKeys> readThumbnailKeys(int entryFd);

// True when the keys name this file (by its URI, escaped in whichever way
// the writer chose) in its present modification time.
bool keysAreCurrent(const ThumbnailKeys& keys, const std::string& absolutePath,
                    const struct stat& info);

// What is written beside the picture.
struct ThumbnailFacts {
    std::string uri;
    long long mtime = 0;
    long long size = 0;
    std::string mimeType;
    std::optional<long long> lengthSeconds;
};

// Writes `picture` as a PNG carrying the facts at `pngPath`: through a
// temporary file (mode 0600) in the same folder, renamed into place, so a
// reader sees either the old file or the whole new one. Missing folders are
// made with mode 0700.
Error writeThumbnailFile(const std::string& pngPath, GdkPixbuf* picture,
                         const ThumbnailFacts& facts);

// Removes the temporary files (<md5>.png.XXXXXX) that a write cut short by
// a kill left in `folder`. Younger ones may belong to a write under way in
// another instance, and stay.
void removeLeftoverPictureFiles(const std::string& folder,
                                std::chrono::seconds minimumAge = std::chrono::seconds(60));

}  // namespace tessel
