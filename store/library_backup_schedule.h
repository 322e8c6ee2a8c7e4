#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "store/library_backup.h"

namespace tessel {

// Whether start-up takes a copy: when there is none, or the newest is older
// than `maxAge`.
bool copyDueAtStart(const std::vector<BackupCopy>& newestFirst, BackupClock::time_point now,
                    std::chrono::hours maxAge);

// Takes the automatic copies of the library on a thread of its own: at start
// when the newest copy is older than a day, after every hour in which the
// library changed, and on demand before a change of many clips. A failure
// is told once through `onFailure` until a copy succeeds again, and the
// copy is tried again after `retryAfter`.
class LibraryBackupSchedule {
  public:
    struct Options {
        std::string libraryPath;
        std::string folder;
        std::function<BackupClock::time_point()> now = [] { return BackupClock::now(); };
        std::chrono::milliseconds checkEvery = std::chrono::hours(1);
        std::chrono::milliseconds retryAfter = std::chrono::minutes(10);
        std::chrono::hours maxAgeAtStart{24};
        BackupPace pace;
        std::function<void(const std::string& error)> onFailure;
    };

    explicit LibraryBackupSchedule(Options options);
    ~LibraryBackupSchedule();  // stops
    LibraryBackupSchedule(const LibraryBackupSchedule&) = delete;
    LibraryBackupSchedule& operator=(const LibraryBackupSchedule&) = delete;

    void start();
    // Ends the thread; a copy under way is left unfinished (no file of it).
    void stop();

    // A copy now, unless nothing changed since the last one; waits for it.
    Error copyNowIfChanged();

    // A change of this many clips or more takes a copy first.
    static constexpr size_t kClipsForCopyFirst = 100;
    // Before a change of `clipCount` clips: copyNowIfChanged when they are
    // many (a failure is told as any other and does not stop the change).
    void beforeChangeOfClips(size_t clipCount);

  private:
    void run();
    // Takes one copy and rotates; tells a failure once.
    Error copyAndRotate();
    // Whether another connection committed to the library since the last
    // look (SQLite's data_version on a connection of our own).
    bool changedSinceLastLook();

    Options options_;
    std::atomic<bool> stopping_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::thread thread_;
    std::mutex copyLock_;         // one copy at a time
    sqlite3* watcher_ = nullptr;  // under copyLock_
    int64_t lastDataVersion_ = -1;
    bool changedSinceCopy_ = true;
    bool failureTold_ = false;
};

}  // namespace tessel
