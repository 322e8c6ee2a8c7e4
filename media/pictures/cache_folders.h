#pragma once

#include <string>

namespace tessel {

// True when no folder of the thumbnail cache at `root` that exists (the
// root, its picture folders and this program's failure folder) can be
// changed by anyone but the user: each is a folder owned by the user and
// writable by neither group nor others. (Missing ones are made later with
// mode 0700.)
bool thumbnailFoldersAreOurs(const std::string& root);

// The cache this program reads and writes pictures in: the desktop's shared
// one (thumbnailRoot()) when its folders are ours; else a private one,
// $XDG_CACHE_HOME/tesselview/thumbnails (or ~/.cache/tesselview/thumbnails),
// under the same rule; empty when neither may be used. The first fallback
// of a run is noted on standard output.
std::string usableThumbnailRoot();

// Where the private cache lies; empty without a usable cache home.
std::string privateThumbnailRoot();

// The cache of preview sheets, $XDG_CACHE_HOME/tesselview/previews (or
// ~/.cache/tesselview/previews), when it and its folders are ours (as
// above); empty otherwise.
std::string usablePreviewRoot();

}  // namespace tessel
