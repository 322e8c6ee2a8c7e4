#pragma once

#include <cstdio>
#include <string>

#include "core/config.h"
#include "store/library.h"

namespace tessel {

// One scan of the clip folder `folder` (nothing happens when it is empty):
// walks it, inserts a row for every new clip file, then marks every clip
// row playable or not by whether the walk met its file. Progress and
// failures are single lines on `out`, each flushed at once.
void scanFolder(const std::string& folder, Library& library, std::FILE* out = stdout);

// The same for the folder the settings name at the moment of the call.
inline void scanFolder(const Config& config, Library& library, std::FILE* out = stdout) {
    scanFolder(config.videoPath(), library, out);
}

}  // namespace tessel
