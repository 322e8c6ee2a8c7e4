#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/library_backup.h"
#include "store/library_check.h"

namespace tessel {

// What the start-up dialog about an unusable library offers, in button
// order: restoring the newest good copy comes first when there is one.
enum class LibraryChoice { Restore, OpenAsItIs, Quit };

struct LibraryQuestion {
    std::string heading;
    std::string text;
    std::vector<LibraryChoice> choices;
    std::vector<std::string> buttons;
};

// The question for a library in `condition` (not usable), with `copy` the
// newest good copy (empty path: none), in the language of the settings.
LibraryQuestion libraryQuestion(const LibraryCondition& condition, const BackupCopy& copy,
                                const std::string& fileName, const std::string& language);

// Before the library is opened for use: checks "tessel.db" in the data
// directory and, when it cannot be used as it is, asks in a native dialog
// whether to restore the newest good copy. Returns nothing to let start-up
// go on (with a restored copy, or with the file as it is); ends the program
// when the user quits on a damaged or foreign file. On a file that cannot be
// opened, with no copy or the copy declined, answers what was found: start-up
// then ends with the line that opening it has always ended with.
std::optional<std::string> checkLibraryAtStart(const std::string& dataDir,
                                               const std::string& language);

}  // namespace tessel
