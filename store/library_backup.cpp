/*
 * Makes dated copies of the library database, thins them out and puts one back in place of a
 * damaged library. A copy's age is known only from its file name, so backupFileName and
 * parseBackupFileName must agree, or listing, rotation and the search for a good copy lose sight
 * of it. New files are built under a temporary name and renamed once complete. quickCheck decides
 * both whether a fresh copy is kept and which copy newestGoodCopy offers.
 */
#include "store/library_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

namespace tessel {
namespace fs = std::filesystem;
namespace {

// The prefix and suffix are also spelled out in the scan format and sample name of
// parseBackupFileName, which must change with them.
constexpr const char* kPrefix = "tessel-";
constexpr const char* kSuffix = ".db";
// Unfinished copies: hidden, never by the copies' pattern.
constexpr const char* kPartPrefix = ".tessel-";
constexpr const char* kPartSuffix = ".part";

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, CloseDb>;

Result<DbPtr> openDb(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // SQLite can hand back a connection even when opening fails, and that one must be closed too,
    // so it gets its owner before rc is looked at.
    DbPtr db(raw);
    if (rc != SQLITE_OK) return Result<DbPtr>::fail(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    return Result<DbPtr>::ok(std::move(db));
}

std::tm localTime(BackupClock::time_point at) {
    const std::time_t t = BackupClock::to_time_t(at);
    std::tm parts{};
    localtime_r(&t, &parts);
    return parts;
}

std::string formatTime(BackupClock::time_point at, const char* format) {
    const std::tm parts = localTime(at);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

std::string errnoText() { return std::strerror(errno); }

// Makes a rename or a new file survive a crash of the machine.
void syncPath(const std::string& path, int flags) {
    // Best effort: a failed open or fsync is not reported. For a folder the caller adds
    // O_DIRECTORY.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void removePart(const std::string& part) {
    std::error_code ignored;
    fs::remove(part, ignored);
    fs::remove(part + "-journal", ignored);
}

// The online backup of `source` into `destination` at the given pace.
Error copyPages(sqlite3* source, sqlite3* destination, const BackupPace& pace,
                const std::atomic<bool>* stop) {
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) return std::string(sqlite3_errmsg(destination));
    // A step normally leaves fewer pages to go, so a rise, say from 400 to 900, counts as a
    // restart. After restartsBeforeWhole of them, -1 copies all remaining pages in one step;
    // otherwise a busy library could keep starting the copy over.
    int restarts = 0;
    int lastRemaining = -1;
    int rc = SQLITE_OK;
    while (true) {
        // Looked at between steps only, so a whole-file step runs to its end first.
        if (stop && stop->load()) {
            sqlite3_backup_finish(backup);
            return std::string("stopped");
        }
        const int pages = restarts >= pace.restartsBeforeWhole ? -1 : pace.pagesPerStep;
        rc = sqlite3_backup_step(backup, pages);
        if (rc == SQLITE_DONE) break;
        // Busy and locked are passing states, tried again after the pause; other codes end the
        // copy.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        // A change by another connection starts the copy over.
        const int remaining = sqlite3_backup_remaining(backup);
        if (lastRemaining >= 0 && remaining > lastRemaining) ++restarts;
        lastRemaining = remaining;
        std::this_thread::sleep_for(pace.pause);
    }
    // Finishing frees the backup and leaves a step's error on the destination connection, where
    // the message is then read.
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK) return std::string(sqlite3_errmsg(destination));
    return std::nullopt;
}

std::string dayKey(BackupClock::time_point at) { return formatTime(at, "%Y-%m-%d"); }
// The ISO week goes with its own year, so a week across New Year stays whole: 2026-12-31 and
// 2027-01-01 both give 2026-53.
std::string weekKey(BackupClock::time_point at) { return formatTime(at, "%G-%V"); }

}  // namespace

std::string backupFolder(const std::string& dataDir) { return dataDir + "/backups"; }

std::string backupFileName(BackupClock::time_point madeAt) {
    return kPrefix + formatTime(madeAt, "%Y-%m-%d-%H%M%S") + kSuffix;
}

bool parseBackupFileName(const std::string& name, BackupClock::time_point* madeAt) {
    // tessel-YYYY-MM-DD-HHMMSS.db
    if (name.size() != std::strlen("tessel-2027-01-04-131500.db")) return false;
    if (name.rfind(kPrefix, 0) != 0 || name.substr(name.size() - 3) != kSuffix) return false;
    std::tm parts{};
    char tail = 0;
    // The final %c is read only after ".d" has matched. Without it, six fields would be counted
    // whatever followed the digits.
    if (std::sscanf(name.c_str(), "tessel-%4d-%2d-%2d-%2d%2d%2d.d%c", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &tail) != 7 ||
        tail != 'b')
        return false;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // Lets mktime work out whether summer time held; a fixed 0 would shift copies made in summer
    // by an hour.
    parts.tm_isdst = -1;
    const std::time_t t = std::mktime(&parts);
    if (t == static_cast<std::time_t>(-1)) return false;
    if (madeAt) *madeAt = BackupClock::from_time_t(t);
    return true;
}

std::vector<BackupCopy> listBackupCopies(const std::string& folder) {
    std::vector<BackupCopy> copies;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        BackupCopy copy;
        if (!parseBackupFileName(entry.path().filename().string(), &copy.madeAt)) continue;
        std::error_code sizeError;
        if (!entry.is_regular_file(sizeError)) continue;
        copy.path = entry.path().string();
        copy.bytes = static_cast<int64_t>(entry.file_size(sizeError));
        copies.push_back(std::move(copy));
    }
    // copiesPastKeeping and newestGoodCopy rely on this order.
    std::sort(copies.begin(), copies.end(),
              [](const BackupCopy& a, const BackupCopy& b) { return a.madeAt > b.madeAt; });
    return copies;
}

std::string backupDateText(BackupClock::time_point madeAt) {
    return formatTime(madeAt, "%Y-%m-%d %H:%M");
}

Result<std::string> takeBackupCopy(const std::string& libraryPath, const std::string& folder,
                                   BackupClock::time_point madeAt, const BackupPace& pace,
                                   const std::atomic<bool>* stop) {
    using R = Result<std::string>;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return R::fail("cannot make " + folder + ": " + errnoText());
    const std::string name = backupFileName(madeAt);
    const std::string final = folder + "/" + name;
    const std::string part = folder + "/." + name + kPartSuffix;
    // A leftover of the same name would make the O_EXCL open fail.
    removePart(part);
    // Made here so that SQLite opens it with the copy's mode.
    const int fd = ::open(part.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return R::fail("cannot write in " + folder + ": " + errnoText());
    ::close(fd);

    // The message is built before the call, so removing the part cannot disturb the errno it
    // quotes.
    auto fail = [&part](const std::string& why) {
        removePart(part);
        return R::fail(why);
    };
    {
        auto source = openDb(libraryPath, SQLITE_OPEN_READONLY);
        if (!source) return fail(*source.error);
        // A writer's commit holds the file for a moment: wait, as edits do.
        sqlite3_busy_timeout(source.value.get(), 5000);
        auto destination = openDb(part, SQLITE_OPEN_READWRITE);
        if (!destination) return fail(*destination.error);
        if (Error err = copyPages(source.value.get(), destination.value.get(), pace, stop))
            return fail(*err);
        // The library is let go before the check, which reads only the copy.
        source.value.reset();
        const std::string check = quickCheck(destination.value.get());
        if (check != "ok") return fail("the copy fails quick_check: " + check);
    }
    // The contents are flushed before the rename, or a crash could leave a finished name on
    // missing pages; the folder is flushed after it to keep the new name.
    syncPath(part, O_RDONLY);
    if (::rename(part.c_str(), final.c_str()) != 0)
        return fail("cannot rename the copy to " + final + ": " + errnoText());
    syncPath(folder, O_RDONLY | O_DIRECTORY);
    return R::ok(final);
}

// Keeps the newest copy of each recent day, then one per older week that no kept day falls in. If
// the limits were 2 days and 1 week, copies of 13, 12, 11, 8 and 7 January 2027 would go so: 13
// and 12 stay as days, 11 goes because it shares their week, 8 stays for the week before, and 7
// goes.
std::vector<BackupCopy> copiesPastKeeping(const std::vector<BackupCopy>& newestFirst) {
    std::vector<BackupCopy> past;
    std::set<std::string> days;
    std::set<std::string> daysWeeks;  // the weeks that kept days fall in
    std::set<std::string> weeks;
    for (const BackupCopy& copy : newestFirst) {
        const std::string day = dayKey(copy.madeAt);
        const std::string week = weekKey(copy.madeAt);
        if (days.count(day)) {
            past.push_back(copy);  // an older copy of a kept day
        } else if (days.size() < static_cast<size_t>(kDailyCopies)) {
            days.insert(day);
            daysWeeks.insert(week);
        } else if (!daysWeeks.count(week) && !weeks.count(week) &&
                   weeks.size() < static_cast<size_t>(kWeeklyCopies)) {
            weeks.insert(week);
        } else {
            past.push_back(copy);
        }
    }
    return past;
}

// Goes on after a failed removal and answers the first failure. It must not run while a copy is
// being written in this folder, as the sweep takes unfinished parts too.
Error rotateBackupCopies(const std::string& folder) {
    Error first;
    for (const BackupCopy& copy : copiesPastKeeping(listBackupCopies(folder))) {
        if (::unlink(copy.path.c_str()) != 0 && !first)
            first = "cannot remove " + copy.path + ": " + errnoText();
    }
    // Parts left by a copy that a crash or a quit cut short.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The suffix may stand anywhere in the name, so a ".part-journal" goes too.
        if (name.rfind(kPartPrefix, 0) == 0 && name.find(kPartSuffix) != std::string::npos) {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
        }
    }
    return first;
}

std::string quickCheck(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    std::string answer;
    // Only the first row is read: "ok" for a sound database, otherwise the first finding, cut to
    // one line.
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        answer = text ? text : "";
        // "*** in database main ***\nPage 11: ...": the finding is the next line.
        if (answer.rfind("*** in database", 0) == 0 && answer.find('\n') != std::string::npos)
            answer.erase(0, answer.find('\n') + 1);
        if (answer.find('\n') != std::string::npos) answer.resize(answer.find('\n'));
    } else {
        answer = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    return answer;
}

// An open error comes back as text like a finding, so only "ok" means success.
std::string quickCheckFile(const std::string& path) {
    auto db = openDb(path, SQLITE_OPEN_READONLY);
    if (!db) return *db.error;
    return quickCheck(db.value.get());
}

// Stops at the first copy that passes; a default BackupCopy means that none did.
BackupCopy newestGoodCopy(const std::string& folder) {
    for (const BackupCopy& copy : listBackupCopies(folder)) {
        if (quickCheckFile(copy.path) == "ok") return copy;
    }
    return {};
}

// The library must be closed first: a connection still open would go on using the file set aside.
Result<std::string> restoreBackupCopy(const BackupCopy& copy, const std::string& libraryPath,
                                      BackupClock::time_point now) {
    using R = Result<std::string>;
    std::string stem = libraryPath;
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, kSuffix) == 0)
        stem.resize(stem.size() - 3);
    // For library.db this gives a name like library-damaged-2027-01-04-131500.db. Each journal
    // keeps its ending after that name, so SQLite still pairs them.
    const std::string aside = stem + "-damaged-" + formatTime(now, "%Y-%m-%d-%H%M%S") + kSuffix;
    // The library and the journals that belong to it go aside together: a
    // journal left beside the restored copy would be played into it.
    const char* companions[] = {"", "-journal", "-wal", "-shm"};
    std::vector<std::pair<std::string, std::string>> moved;
    auto putBack = [&moved] {
        for (const auto& [from, to] : moved) ::rename(to.c_str(), from.c_str());
    };
    for (const char* companion : companions) {
        const std::string from = libraryPath + companion;
        struct stat info {};
        // lstat looks at the entry itself, so a symbolic link is moved and not its target.
        if (::lstat(from.c_str(), &info) != 0) continue;
        const std::string to = aside + companion;
        if (::rename(from.c_str(), to.c_str()) != 0) {
            // Built before putBack, whose renames may change errno.
            const std::string why = "cannot rename " + from + " to " + to + ": " + errnoText();
            putBack();
            return R::fail(why);
        }
        moved.emplace_back(from, to);
    }
    const std::string part = libraryPath + ".restoring";
    std::error_code error;
    // copy_file refuses an existing target, so a leftover goes first. Each later step runs only
    // while error is clear.
    fs::remove(part, error);
    fs::copy_file(copy.path, part, error);
    if (!error) fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, error);
    if (!error && ::rename(part.c_str(), libraryPath.c_str()) != 0)
        error = std::error_code(errno, std::generic_category());
    if (error) {
        std::error_code ignored;
        fs::remove(part, ignored);
        putBack();
        return R::fail("cannot restore " + copy.path + ": " + error.message());
    }
    syncPath(libraryPath, O_RDONLY);
    // Empty when there was nothing to move aside.
    return R::ok(moved.empty() ? std::string() : aside);
}

}  // namespace tessel
