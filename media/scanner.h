#pragma once

#include <cstdio>

#include "core/config.h"
#include "store/library.h"

namespace tessel {

// One scan of the clip folder: reads the folder setting once, walks it,
// inserts a row for every new clip file, then marks every clip row playable
// or not by whether the walk met its file. Progress and failures are single
// lines on `out`, each flushed at once.
void scanFolder(const Config& config, Library& library, std::FILE* out = stdout);

// Starts one scan of appConfig()'s folder into appLibrary() on a detached
// background thread and returns at once.
void scanNewVideos();

}  // namespace tessel
