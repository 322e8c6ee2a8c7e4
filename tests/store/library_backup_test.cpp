/*
 * Checks how copies of a SQLite library are taken, thinned out, scheduled and put back, with real
 * files in temporary folders. Copies are read through plain read-only SQLite connections, apart
 * from the Library class that wrote the data. Moments are passed in or come from a simulated
 * clock, so weeks of copies take little real time. The schedule works in the background once
 * started, so its tests poll the backup folder until the expected number of copies is there. The
 * restore tests use copies made the same way and then damage files on purpose.
 */
#include "store/library_backup.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "media/scanning/scanner.h"
#include "store/library.h"
#include "store/library_backup_schedule.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

// Dates in these tests are read in UTC, whatever the machine's zone.
class InUtc : public ::testing::Test {
  protected:
    // File names carry the date and time, so the exact names and weekdays expected below need a
    // fixed zone. tzset makes the C library take up the changed variable.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

// The tm fields count years from 1900 and months from 0, so January 2027 is 127 and 0. timegm
// reads them as UTC whatever TZ says, so this also serves tests outside InUtc.
BackupClock::time_point utc(int year, int month, int day, int hour) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    return BackupClock::from_time_t(::timegm(&parts));
}

// The way back from utc(). It also fills in tm_wday, where 0 is Sunday, which the rotation test
// needs.
std::tm partsOf(BackupClock::time_point at) {
    const std::time_t t = BackupClock::to_time_t(at);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts;
}

// A library with `clips` clips and a tally kept in the same transactions
// as the clips it counts: a copy of one moment has count(*) == tally.
void makeLibrary(Library& library, int clips) {
    // An Error holds a value only on failure, hence ASSERT_FALSE. A failed ASSERT leaves this
    // function only, and the calling test goes on.
    ASSERT_FALSE(createTables(library));
    ASSERT_FALSE(library.exec("CREATE TABLE tally (clips INTEGER)"));
    ASSERT_FALSE(library.exec("INSERT INTO tally VALUES (0)"));
    ASSERT_FALSE(library.transaction([&](Library::Connection& c) -> Error {
        for (int i = 0; i < clips; ++i) {
            if (Error err =
                    c.exec("INSERT INTO videos (file_path, title) VALUES (?, ?)",
                           {"first/some/longer/folder/name/clip-" + std::to_string(i) + ".mp4",
                            "clip " + std::to_string(i)}))
                return err;
        }
        return c.exec("UPDATE tally SET clips = ?", {int64_t{clips}});
    }));
}

// Answers -1 when the file cannot be opened, the SQL fails or there is no row, a value that no
// count gives. Opening read-only also means that a missing file is not created by looking at it.
int64_t single(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return value;
}

// SQLite answers with the single row "ok" for a sound file, otherwise with rows that each describe
// a problem; the first is returned.
std::string integrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string answer = "no answer";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return answer;
}

// Polls for about 30 seconds (600 times 50 ms) and then asks one last time. The long limit costs
// time only when the test is going to fail.
template <class Predicate>
bool eventually(Predicate done) {
    for (int i = 0; i < 600; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

TEST(LibraryBackup, CopiesTakenWhileAScanAndEditsWriteAreWholeMomentsOfTheLibrary) {
    TempDir dir;
    Library library(dir / "tessel.db");
    makeLibrary(library, 5000);
    std::atomic<bool> writing{true};
    std::atomic<int> writes{0};
    std::mutex failuresLock;
    std::vector<std::string> failures;
    // Called from the scan and the edit threads, so the list is guarded by the lock.
    auto failed = [&](const Error& err) {
        std::lock_guard lock(failuresLock);
        failures.push_back(*err);
    };
    // As a scan inserts: a few clips per transaction, with the tally.
    std::thread scan([&] {
        // Five clips and their tally go in one transaction. A copy that mixed pages from before
        // and after it would show a count that differs from the tally.
        for (int batch = 0; writing; ++batch) {
            Error err = library.transaction([&](Library::Connection& c) -> Error {
                for (int i = 0; i < 5; ++i) {
                    if (Error e = c.exec("INSERT INTO videos (file_path) VALUES (?)",
                                         {"scanned/" + std::to_string(batch) + "-" +
                                          std::to_string(i) + ".mp4"}))
                        return e;
                }
                return c.exec("UPDATE tally SET clips = clips + 5");
            });
            if (err) failed(err);
            ++writes;
        }
    });
    // And the program's own scan of a folder of 3,000 new clips.
    const std::string clips = dir / "clips";
    // These clips do not touch the tally. Their paths start with "clip ", so the queries below can
    // leave them out of that comparison and count them separately.
    fs::create_directory(clips);
    for (int i = 0; i < 3000; ++i) writeFile(clips + "/clip " + std::to_string(i) + ".mp4", "");
    std::thread realScan([&] {
        std::FILE* quiet = std::fopen("/dev/null", "w");
        scanFolder(clips, library, quiet);
        std::fclose(quiet);
    });
    // As the user rates clips, one statement each.
    std::thread edits([&] {
        // A fixed seed gives the same edits in each run. The scores are 0 to 5 and the ids 1 to
        // 5000, the rows that makeLibrary has already put in.
        std::mt19937 random(7);
        while (writing) {
            if (Error err = library.exec("UPDATE videos SET quality_score = ? WHERE id = ?",
                                         {int64_t(random() % 6), int64_t(random() % 5000 + 1)}))
                failed(err);
            ++writes;
        }
    });
    // Small steps with pauses stretch the copy out, so that the writers get their turns in the
    // middle of it.
    BackupPace pace;
    pace.pagesPerStep = 8;
    pace.pause = 1ms;
    std::vector<std::string> copies;
    for (int i = 0; i < 3; ++i) {
        // Comparing the counter before and after the copy shows that the library was not locked
        // against writers for the whole time.
        const int writesBefore = writes;
        auto copy =
            takeBackupCopy(dir / "tessel.db", dir / "backups", utc(2027, 1, 4 + i, 12), pace);
        ASSERT_FALSE(copy.error) << *copy.error;
        EXPECT_GT(writes, writesBefore);  // the writers went on meanwhile
        copies.push_back(copy.value);
    }
    // Ends the two endless loops; the folder scan ends by itself. After the joins no thread writes
    // to `failures`, so it is read without the lock.
    writing = false;
    scan.join();
    edits.join();
    realScan.join();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
    for (const std::string& copy : copies) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(integrityCheck(copy), "ok");
        // The tally counts the clips of its own writer, in its transactions.
        EXPECT_EQ(single(copy, "SELECT count(*) FROM videos WHERE file_path LIKE 'first/%' OR "
                               "file_path LIKE 'scanned/%'"),
                  single(copy, "SELECT clips FROM tally"));
        EXPECT_GE(single(copy, "SELECT count(*) FROM videos"), 5000);
    }
    // The scan kept adding clips between the first and the last copy, so each copy shows its own
    // moment and not one common state.
    EXPECT_GT(single(copies.back(), "SELECT count(*) FROM videos"),
              single(copies.front(), "SELECT count(*) FROM videos"));
    EXPECT_EQ(single(dir / "tessel.db", "SELECT count(*) FROM videos WHERE file_path LIKE 'clip %'"),
              3000);
}

TEST_F(InUtc, ACopyIsPrivateNamedByItsMomentAndLeavesNoPartBehind) {
    TempDir dir;
    Library library(dir / "tessel.db");
    makeLibrary(library, 50);
    auto copy =
        takeBackupCopy(dir / "tessel.db", dir / "backups", utc(2027, 1, 4, 13) + 15min + 7s);
    ASSERT_FALSE(copy.error) << *copy.error;
    // 13:00 plus 15 minutes and 7 seconds gives 131507 in the name.
    EXPECT_EQ(copy.value, dir / "backups/tessel-2027-01-04-131507.db");
    struct stat info {};
    ASSERT_EQ(::stat(copy.value.c_str(), &info), 0);
    // Only the owner may read the copy or enter its folder, since a copy holds as much as the
    // library itself.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir / "backups").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "backups"))
        names.push_back(entry.path().filename().string());
    // The exact list also rules out a temporary file or an SQLite journal left beside the copy.
    EXPECT_EQ(names, std::vector<std::string>{"tessel-2027-01-04-131507.db"});
    const auto listed = listBackupCopies(dir / "backups");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].madeAt, utc(2027, 1, 4, 13) + 15min + 7s);
    EXPECT_EQ(listed[0].bytes, static_cast<int64_t>(fs::file_size(copy.value)));
    // The text for the user stops at the minute: 13:15:07 becomes 13:15.
    EXPECT_EQ(backupDateText(listed[0].madeAt), "2027-01-04 13:15");
    EXPECT_EQ(single(copy.value, "SELECT count(*) FROM videos"), 50);
}

TEST(LibraryBackup, AFailedCopyLeavesNothingAndSaysWhy) {
    TempDir dir;
    writeFile(dir / "backups", "a file where the folder should be");
    Library library(dir / "tessel.db");
    makeLibrary(library, 5);
    auto copy = takeBackupCopy(dir / "tessel.db", dir / "backups", BackupClock::now());
    ASSERT_TRUE(copy.error);
    EXPECT_NE(copy.error->find("Not a directory"), std::string::npos) << *copy.error;
    // Here the source is missing instead. The target folder is made and stays empty; is_empty
    // would throw if it did not exist.
    auto missing = takeBackupCopy(dir / "none.db", dir / "other", BackupClock::now());
    ASSERT_TRUE(missing.error);
    EXPECT_TRUE(listBackupCopies(dir / "other").empty());
    EXPECT_TRUE(fs::is_empty(dir / "other"));
    EXPECT_FALSE(fs::exists(dir / "none.db"));  // never made by a copy
}

// 70 days, three copies a day: what stays is the newest copy of each of the
// last 7 days and the newest (Sunday's) of each of the 4 weeks before them.
TEST_F(InUtc, RotationOverSimulatedDaysKeepsSevenDailyAndFourWeeklyCopies) {
    TempDir dir;
    Library library(dir / "tessel.db");
    makeLibrary(library, 3);
    const std::string folder = dir / "backups";
    const auto firstDay = utc(2027, 1, 6, 0);  // a Wednesday
    BackupClock::time_point last;
    for (int day = 0; day < 70; ++day) {
        for (int hour : {9, 13, 18}) {
            last = firstDay + std::chrono::hours(24 * day + hour);
            // Copy and rotation alternate, as the limit of 11 must hold after each day and not
            // just at the end.
            auto copy = takeBackupCopy(dir / "tessel.db", folder, last);
            ASSERT_FALSE(copy.error) << *copy.error;
            ASSERT_FALSE(rotateBackupCopies(folder));
        }
        const auto kept = listBackupCopies(folder);
        ASSERT_LE(kept.size(), 11u);
        // The list has the newest copy first, and rotation must not remove the one just taken.
        ASSERT_EQ(kept.front().madeAt, last);
    }
    const auto kept = listBackupCopies(folder);
    ASSERT_EQ(kept.size(), 11u);
    // The last copy is from Tuesday 16 March at 18:00, so the daily ones reach back to Wednesday
    // 10 March. Those of 9:00 and 13:00 have given way to the day's last.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(kept[i].madeAt, last - std::chrono::hours(24 * i));
    // The Sunday before the week of the oldest daily copy, and three more.
    const std::tm oldestDaily = partsOf(kept[6].madeAt);
    // Turns Sunday = 0 into Monday = 0. For Wednesday, (3 + 6) % 7 = 2, and going back 2 + 1 days
    // from 10 March gives Sunday 7 March. The other weekly copies are from 28, 21 and 14 February.
    const int daysSinceMonday = (oldestDaily.tm_wday + 6) % 7;
    auto sunday = kept[6].madeAt - std::chrono::hours(24 * (daysSinceMonday + 1));
    for (int i = 7; i < 11; ++i) {
        EXPECT_EQ(kept[i].madeAt, sunday) << i;
        EXPECT_EQ(partsOf(kept[i].madeAt).tm_wday, 0);
        sunday -= std::chrono::hours(24 * 7);
    }
}

TEST(LibraryBackup, ACopyIsDueAtStartWhenNoneIsNewerThanADay) {
    const auto now = BackupClock::now();
    auto copyAt = [](BackupClock::time_point at) { return BackupCopy{"c", at, 1}; };
    // With no copy one is due at once. Otherwise the newest decides: 25 hours is past the limit of
    // 24, while 23 hours is not, although the copy behind it is 49 hours old.
    EXPECT_TRUE(copyDueAtStart({}, now, 24h));
    EXPECT_TRUE(copyDueAtStart({copyAt(now - 25h), copyAt(now - 49h)}, now, 24h));
    EXPECT_FALSE(copyDueAtStart({copyAt(now - 23h), copyAt(now - 49h)}, now, 24h));
    EXPECT_FALSE(copyDueAtStart({copyAt(now - 1min)}, now, 24h));
}

// A clock that moves a day at each reading, so no two copies share a day.
struct DayClock {
    // Shared, because the clock is copied into the options: each copy of it advances the same
    // counter, and a test can watch that counter from outside. Atomic, since the schedule reads
    // the clock while the test looks on.
    std::shared_ptr<std::atomic<int>> readings = std::make_shared<std::atomic<int>>(0);
    BackupClock::time_point operator()() const {
        return BackupClock::from_time_t(1800000000) + std::chrono::hours(24 * (*readings)++);
    }
};

// The waits are real time but the dates come from the clock given, so checks 50 ms apart see days
// go by.
LibraryBackupSchedule::Options scheduleFor(const TempDir& dir, DayClock clock) {
    LibraryBackupSchedule::Options options;
    options.libraryPath = dir / "tessel.db";
    options.folder = dir / "backups";
    options.now = clock;
    options.checkEvery = 50ms;
    options.retryAfter = 50ms;
    return options;
}

TEST(LibraryBackupSchedule, CopiesAtStartThenOnlyAfterAnIntervalWithEdits) {
    TempDir dir;
    Library library(dir / "tessel.db");
    makeLibrary(library, 20);
    LibraryBackupSchedule schedule(scheduleFor(dir, DayClock{}));
    schedule.start();
    ASSERT_TRUE(eventually([&] { return listBackupCopies(dir / "backups").size() == 1; }));
    // Intervals without a change take no copy.
    std::this_thread::sleep_for(500ms);
    // Time for about ten checks has passed, with the clock a day further at each reading, so it is
    // the unchanged library and not the interval that holds the copy back.
    EXPECT_EQ(listBackupCopies(dir / "backups").size(), 1u);
    ASSERT_FALSE(library.exec("UPDATE videos SET quality_score = 5 WHERE id = 3"));
    ASSERT_TRUE(eventually([&] { return listBackupCopies(dir / "backups").size() == 2; }));
    schedule.stop();
    const auto copies = listBackupCopies(dir / "backups");
    // copies[0] is the newer one and has the edit; copies[1] was taken at the start and still has
    // the score 0.
    EXPECT_EQ(single(copies[0].path, "SELECT quality_score FROM videos WHERE id = 3"), 5);
    EXPECT_EQ(single(copies[1].path, "SELECT quality_score FROM videos WHERE id = 3"), 0);
}

TEST(LibraryBackupSchedule, AChangeOfAHundredClipsTakesACopyFirstWhenTheLibraryChanged) {
    TempDir dir;
    Library library(dir / "tessel.db");
    makeLibrary(library, 20);
    LibraryBackupSchedule::Options options = scheduleFor(dir, DayClock{});
    // Keeps the regular check out of this test, so that a second copy can come only from
    // beforeChangeOfClips.
    options.checkEvery = 1h;
    LibraryBackupSchedule schedule(options);
    schedule.start();
    ASSERT_TRUE(eventually([&] { return listBackupCopies(dir / "backups").size() == 1; }));
    ASSERT_FALSE(library.exec("UPDATE videos SET quality_score = 4 WHERE id = 1"));
    // The library has changed since the first copy, but 99 clips is one short of the size that
    // calls for a copy.
    schedule.beforeChangeOfClips(99);
    EXPECT_EQ(listBackupCopies(dir / "backups").size(), 1u);
    schedule.beforeChangeOfClips(100);
    // Looked at without polling: the copy must be finished when the call returns, because the
    // caller's large change comes right after it.
    EXPECT_EQ(listBackupCopies(dir / "backups").size(), 2u);
    EXPECT_EQ(single(listBackupCopies(dir / "backups")[0].path,
                     "SELECT quality_score FROM videos WHERE id = 1"),
              4);
    schedule.beforeChangeOfClips(500);  // nothing changed since
    EXPECT_EQ(listBackupCopies(dir / "backups").size(), 2u);
}

TEST(LibraryBackupSchedule, AFailureIsToldOnceAndTheCopyTriedAgainUntilItWorks) {
    TempDir dir;
    Library library(dir / "tessel.db");
    makeLibrary(library, 20);
    // A plain file where the backup folder belongs makes each try fail until it is removed below.
    writeFile(dir / "backups", "in the way");
    DayClock clock;
    std::atomic<int> told{0};
    LibraryBackupSchedule::Options options = scheduleFor(dir, clock);
    options.onFailure = [&](const std::string& error) {
        EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
        ++told;
    };
    LibraryBackupSchedule schedule(options);
    schedule.start();
    // Each try reads the clock once: wait for several tries.
    ASSERT_TRUE(eventually([&] { return *clock.readings >= 5; }));
    // At least five readings mean repeated tries, yet the failure was passed on a single time.
    EXPECT_EQ(told, 1);
    fs::remove(dir / "backups");
    ASSERT_TRUE(eventually([&] { return listBackupCopies(dir / "backups").size() == 1; }));
    schedule.stop();
    // The copy that worked in the end did not cause another message.
    EXPECT_EQ(told, 1);
}

TEST(LibraryRestore, TheCopyTakesTheLibrarysPlaceAndWhatWasThereIsKeptAside) {
    TempDir dir;
    Library library(dir / "tessel.db");
    makeLibrary(library, 30);
    auto copy = takeBackupCopy(dir / "tessel.db", dir / "backups", BackupClock::now());
    ASSERT_FALSE(copy.error);
    // Restores go to a separate folder for each case, so this one good copy serves them both.
    const auto good = listBackupCopies(dir / "backups").front();
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"a damaged file with its journal",
         [](const std::string& p) {
             // Starts with the 16 bytes of an SQLite header, the closing zero included, and goes
             // on with filler, so only its beginning looks like a database.
             writeFile(p, "SQLite format 3" + std::string(1, '\0') + std::string(5000, 'x'));
             writeFile(p + "-journal", "journal of the damaged file");
         }},
        {"a folder",
         [](const std::string& p) {
             fs::create_directory(p);
             writeFile(p + "/inside", "kept");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        const std::string path = data / "tessel.db";
        c.damage(path);
        // Noted before the restore, since afterwards an ordinary file stands at this path in both
        // cases.
        const bool folder = fs::is_directory(path);
        const std::string damaged = folder ? "" : readFile(path);
        auto restored = restoreBackupCopy(good, path, BackupClock::now());
        ASSERT_FALSE(restored.error) << *restored.error;
        ASSERT_NE(restored.value.find(data / "tessel-damaged-"), std::string::npos);
        EXPECT_EQ(readFile(path), readFile(good.path));
        // SQLite would take a journal left here as belonging to the restored file and could roll
        // its pages back into it.
        EXPECT_FALSE(fs::exists(path + "-journal"));
        if (folder) {
            EXPECT_EQ(readFile(restored.value + "/inside"), "kept");
        } else {
            EXPECT_EQ(readFile(restored.value), damaged);
            // The journal is renamed along with its file, so the pair set aside still belongs
            // together.
            EXPECT_EQ(readFile(restored.value + "-journal"), "journal of the damaged file");
        }
        EXPECT_EQ(single(path, "SELECT count(*) FROM videos"), 30);
        EXPECT_TRUE(fs::exists(good.path));  // the copy stays a copy
    }
}

TEST(LibraryRestore, TheNewestGoodCopyPassesOverADamagedNewerOne) {
    TempDir dir;
    Library library(dir / "tessel.db");
    makeLibrary(library, 30);
    const auto older = takeBackupCopy(dir / "tessel.db", dir / "backups", utc(2027, 1, 3, 12));
    const auto newer = takeBackupCopy(dir / "tessel.db", dir / "backups", utc(2027, 1, 4, 12));
    ASSERT_FALSE(older.error);
    ASSERT_FALSE(newer.error);
    std::string bytes = readFile(newer.value);
    // Overwrites up to 4096 bytes from the middle and leaves the header whole. The file still
    // looks like a database at its start, so the damage shows only when the content is checked.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4096 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    writeFile(newer.value, bytes);
    EXPECT_EQ(newestGoodCopy(dir / "backups").path, older.value);
    // A folder that does not exist gives a copy with an empty path, not an error.
    EXPECT_TRUE(newestGoodCopy(dir / "nothing").path.empty());
}

}  // namespace
}  // namespace tessel
