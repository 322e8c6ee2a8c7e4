#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"

namespace tessel {

// Copies of the library in the folder "backups" of the data directory, one
// file per copy named by its local date and time:
// "tessel-2027-01-04-131500.db". A copy is written under a hidden temporary
// name, checked, and only then renamed into place, so every file by that
// pattern is a whole, checked database (mode 0600: the library is private).

using BackupClock = std::chrono::system_clock;

struct BackupCopy {
    std::string path;
    BackupClock::time_point madeAt;  // from the name, to the second
    int64_t bytes = 0;
};

// The folder of the copies for a data directory.
std::string backupFolder(const std::string& dataDir);

// The copy's file name for a moment, and the moment back from a name
// (false for a name that is not a copy's).
std::string backupFileName(BackupClock::time_point madeAt);
bool parseBackupFileName(const std::string& name, BackupClock::time_point* madeAt);

// The copies in the folder, newest first; none when the folder is missing.
std::vector<BackupCopy> listBackupCopies(const std::string& folder);

// The date and time of a copy as people read it: "2027-01-04 13:15".
std::string backupDateText(BackupClock::time_point madeAt);

// How a copy is taken: pages per step and the pause between steps, so that
// the copy holds the library's read lock only for moments and an edit meets
// it at most for one step (256 pages of 4 KiB: about a millisecond). A step that finds the library
// changed starts the copy over; after `restartsBeforeWhole` of those the rest goes in one step.
struct BackupPace {
    int pagesPerStep = 256;
    std::chrono::milliseconds pause{5};
    int restartsBeforeWhole = 4;
};

// Copies the library at `libraryPath` with SQLite's online backup into a new
// copy in `folder` named for `madeAt`, runs quick_check on it, and renames it
// into place (a copy of the same name is replaced). `stop` ends it early,
// leaving nothing behind. Answers the copy's path.
Result<std::string> takeBackupCopy(const std::string& libraryPath, const std::string& folder,
                                   BackupClock::time_point madeAt, const BackupPace& pace = {},
                                   const std::atomic<bool>* stop = nullptr);

// What is kept: the newest copy of each of the last 7 days that have one,
// and the newest copy of each of the 4 calendar weeks before those.
inline constexpr int kDailyCopies = 7;
inline constexpr int kWeeklyCopies = 4;

// The copies that rotation removes, from a list newest first.
std::vector<BackupCopy> copiesPastKeeping(const std::vector<BackupCopy>& newestFirst);

// Removes the copies past keeping from the folder (and leftovers of copies
// that never finished); answers the first failure.
Error rotateBackupCopies(const std::string& folder);

// "ok" when SQLite's quick_check finds nothing wrong in the database file,
// else its first finding or the error that kept it from looking.
std::string quickCheckFile(const std::string& path);
// The same on an open connection.
std::string quickCheck(sqlite3* db);

// The newest copy in the folder that passes quick_check, or none (empty path).
BackupCopy newestGoodCopy(const std::string& folder);

// Puts `copy` in place of the library at `libraryPath`. What was there (a
// file, a folder, with its journal) is renamed aside first, never removed;
// answers the path it was renamed to (empty when there was nothing).
Result<std::string> restoreBackupCopy(const BackupCopy& copy, const std::string& libraryPath,
                                      BackupClock::time_point now);

}  // namespace tessel
