/*
 * A background thread and callers on other threads take copies through the same steps, one at a
 * time under copyLock_. Each asks SQLite whether the library changed, keeps the answer in
 * changedSinceCopy_ until a copy and its rotation both succeed, and then copies. A separate lock
 * guards the sleep between looks, so a stop request can get through while a copy is running.
 */
#include "store/library_backup_schedule.h"

#include <pthread.h>
#include <sys/stat.h>

namespace tessel {

// A copy exactly `maxAge` old is not yet due, and only the front is read, so the list must be
// newest first.
bool copyDueAtStart(const std::vector<BackupCopy>& newestFirst, BackupClock::time_point now,
                    std::chrono::hours maxAge) {
    return newestFirst.empty() || now - newestFirst.front().madeAt > maxAge;
}

LibraryBackupSchedule::LibraryBackupSchedule(Options options) : options_(std::move(options)) {}

LibraryBackupSchedule::~LibraryBackupSchedule() {
    stop();
    if (watcher_) sqlite3_close_v2(watcher_);
}

void LibraryBackupSchedule::start() {
    {
        std::lock_guard lock(copyLock_);
        if (sqlite3_open_v2(options_.libraryPath.c_str(), &watcher_, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            // SQLite can hand back a connection even when opening fails, and it must be closed
            // too.
            sqlite3_close_v2(watcher_);
            watcher_ = nullptr;
        }
        changedSinceLastLook();  // the first look sets where changes count from
        // Edits of the last run after its last copy count as changes.
        const auto copies = listBackupCopies(options_.folder);
        struct stat info {};
        changedSinceCopy_ =
            copies.empty() || (::stat(options_.libraryPath.c_str(), &info) == 0 &&
                               BackupClock::from_time_t(info.st_mtime) > copies.front().madeAt);
    }
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "tessel-backup");
        run();
    });
}

void LibraryBackupSchedule::stop() {
    {
        // Setting the flag under the lock keeps it from falling between the thread's test and its
        // sleep, where the notify would be lost.
        std::lock_guard lock(wakeLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool LibraryBackupSchedule::changedSinceLastLook() {
    if (!watcher_) return true;  // cannot tell: take it as changed
    sqlite3_stmt* stmt = nullptr;
    int64_t version = -1;
    if (sqlite3_prepare_v2(watcher_, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    // The number means something only against an earlier one from the same connection, so watcher_
    // stays open between looks.
    const bool changed = version != lastDataVersion_;
    lastDataVersion_ = version;
    return changed;
}

Error LibraryBackupSchedule::copyAndRotate() {
    // Looking after the copy instead would swallow a commit made while it ran.
    changedSinceLastLook();  // changes from here on are the next copy's
    auto copy = takeBackupCopy(options_.libraryPath, options_.folder, options_.now(), options_.pace,
                               &stopping_);
    Error error = copy.error;
    if (!error) error = rotateBackupCopies(options_.folder);
    if (error) {
        if (stopping_) return error;  // cut short by the quit: nothing to tell
        // Runs with copyLock_ held, so the callback must not call copyNowIfChanged.
        if (!failureTold_ && options_.onFailure) options_.onFailure(*error);
        failureTold_ = true;
        return error;
    }
    changedSinceCopy_ = false;
    failureTold_ = false;
    return std::nullopt;
}

Error LibraryBackupSchedule::copyNowIfChanged() {
    std::lock_guard lock(copyLock_);
    if (changedSinceLastLook()) changedSinceCopy_ = true;
    if (!changedSinceCopy_) return std::nullopt;
    return copyAndRotate();
}

void LibraryBackupSchedule::beforeChangeOfClips(size_t clipCount) {
    if (clipCount >= kClipsForCopyFirst) copyNowIfChanged();
}

void LibraryBackupSchedule::run() {
    bool failed = false;
    {
        std::lock_guard lock(copyLock_);
        const auto copies = listBackupCopies(options_.folder);
        if (copyDueAtStart(copies, options_.now(), options_.maxAgeAtStart))
            failed = bool(copyAndRotate());
    }
    while (true) {
        {
            std::unique_lock lock(wakeLock_);
            // copyLock_ is free during this wait, so copies on demand can run. With the defaults,
            // a failure shortens it from an hour to 10 minutes.
            wake_.wait_for(lock, failed ? options_.retryAfter : options_.checkEvery,
                           [this] { return stopping_.load(); });
            if (stopping_) return;
        }
        std::lock_guard lock(copyLock_);
        if (changedSinceLastLook()) changedSinceCopy_ = true;
        failed = changedSinceCopy_ && copyAndRotate();
    }
}

}  // namespace tessel
