// A change of a hundred clips or more takes a copy of the library first,
// through the service as the page calls it, with the program's copies.
#include <sqlite3.h>

#include <thread>

#include "store/library_backup_schedule.h"
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using namespace std::chrono_literals;

// Drives the service's calls on many clips, then looks inside the backup copies to see what the
// library held just before each change. SetUp fills the library, waits for the schedule's first
// copy, and puts in place a service whose callback asks that schedule before a change of many
// clips. The helper opens a copy read-only and answers -1 when the query cannot be prepared or
// gives no row, so a failed read cannot pass for a count of 0.
int64_t inCopy(const std::string& path, const std::string& sql) {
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

class BulkChangeCopy : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        for (int i = 1; i <= 150; ++i)
            clips.push_back(addClip("c" + std::to_string(i) + ".mp4", i));
        ok("AddCategory", {"Mood"});
        ok("AddTagToCategory", {1, "calm"});
        LibraryBackupSchedule::Options options;
        options.libraryPath = dir / "tessel.db";
        options.folder = dir / "backups";
        // A day further at each copy: every copy is kept.
        options.now = [readings = std::make_shared<std::atomic<int>>(0)] {
            // An atomic cannot be copied, so the count sits behind a shared pointer and copies of
            // this lambda go on from the same number.
            return BackupClock::from_time_t(1800000000) + std::chrono::hours(24 * (*readings)++);
        };
        options.checkEvery = 1h;
        schedule = std::make_unique<LibraryBackupSchedule>(options);
        schedule->start();
        // start() may return before the copy exists, so wait for up to 600 times 50 ms, which is
        // 30 seconds.
        for (int i = 0; i < 600 && copies().size() < 1; ++i) std::this_thread::sleep_for(50ms);
        ASSERT_EQ(copies().size(), 1u);
        service = std::make_unique<AppService>(
            *config, *library, windows,
            ServiceTasks{[] {},
                         [] {},
                         {},
                         {},
                         nullptr,
                         [this](size_t clipCount) { schedule->beforeChangeOfClips(clipCount); }});
        // The registry and dispatcher were built for the service just replaced, so both are made
        // anew.
        registry = ServiceRegistry();
        registerAppService(registry, *service);
        dispatcher = std::make_unique<CallDispatcher>(registry);
    }

    std::vector<BackupCopy> copies() { return listBackupCopies(dir / "backups"); }
    std::vector<int64_t> first(size_t n) { return {clips.begin(), clips.begin() + n}; }

    std::vector<int64_t> clips;
    std::unique_ptr<LibraryBackupSchedule> schedule;
};

TEST_F(BulkChangeCopy, RatingOrTaggingAHundredClipsTakesACopyOfTheLibraryBeforeTheChange) {
    ok("UpdateVideoQuality", {1, 3});
    ok("RateVideos", {first(99), 2});  // fewer: no copy
    EXPECT_EQ(copies().size(), 1u);
    ok("RateVideos", {first(100), 5});
    ASSERT_EQ(copies().size(), 2u);
    // The newest copy comes first. It holds 99 clips at 2, clip 1's earlier 3 being overwritten,
    // and clip 100 still at 0.
    const std::string before = copies().front().path;
    EXPECT_EQ(inCopy(before, "SELECT count(*) FROM videos WHERE quality_score = 2"), 99);
    EXPECT_EQ(inCopy(before, "SELECT count(*) FROM videos WHERE quality_score = 5"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM videos WHERE quality_score = 5"), 100);

    ok("AddTagToVideos", {first(150), 1});
    ASSERT_EQ(copies().size(), 3u);
    EXPECT_EQ(inCopy(copies().front().path, "SELECT count(*) FROM videos WHERE quality_score = 5"),
              100);
    EXPECT_EQ(inCopy(copies().front().path, "SELECT count(*) FROM video_tags"), 0);
    ok("RemoveTagFromVideos", {first(150), 1});
    ASSERT_EQ(copies().size(), 4u);
    EXPECT_EQ(inCopy(copies().front().path, "SELECT count(*) FROM video_tags"), 150);
    // The newest copy still has the 150 tags taken off since, so the library differs from it and
    // another copy is due.
    ok("RemoveTagFromVideos", {first(150), 1});  // the copy has none; this removes none
    ASSERT_EQ(copies().size(), 5u);
    EXPECT_EQ(inCopy(copies().front().path, "SELECT count(*) FROM video_tags"), 0);
    // Nothing changed since that copy: the next change of many takes none.
    ok("SetVideosPortrait", {first(120), 1});
    EXPECT_EQ(copies().size(), 5u);
}

}  // namespace
}  // namespace tessel::testing
