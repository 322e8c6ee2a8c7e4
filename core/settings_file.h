#pragma once

#include <chrono>
#include <string>

#include "core/error.h"

namespace tessel {

// config.yaml on disk: read whole, replaced whole, never left half written.

// Reads the settings file whole. Only a regular file will do: a folder or a
// FIFO in its place is a read failure, and opening never waits for a writer.
// `missing` tells a file that does not exist from other failures.
Result<std::string> readSettingsFile(const std::string& path, bool& missing);

// Writes the whole text to a temporary file beside the file it replaces (the
// target of `path` when that is a symbolic link), flushes it to disk and
// renames it over that file, so that a crash or a full disk never leaves a
// truncated settings file behind.
Error writeSettingsFile(const std::string& path, const std::string& text);

// Removes the temporary files that saves interrupted by a kill left in the
// data directory (only names of the form ".config.yaml.XXXXXX"). Files
// younger than `minimumAge` may belong to a save of another instance that is
// still under way, and stay.
void removeLeftoverSaves(const std::string& dataDir,
                         std::chrono::seconds minimumAge = std::chrono::seconds(60));

}  // namespace tessel
