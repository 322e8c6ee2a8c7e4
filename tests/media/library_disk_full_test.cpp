// A library on a disk that fills during a scan (a small tmpfs): the full
// disk is said once, not once per clip, and the clips are recorded once
// there is room again, without a restart.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/events.h"
#include "media/scanning/folder_watch.h"
#include "media/scanning/scanner.h"
#include "store/library.h"
#include "tests/media/temp_dir.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Keeps the "full" flag of each library-disk-full event in the order it came and drops events of
// other names. The lock is needed because the folder watch can emit while the test polls told().
class RecordedEvents : public EventSink {
  public:
    void emit(const std::string& name, const nlohmann::json& datum) override {
        std::lock_guard lock(lock_);
        if (name == "library-disk-full") told_.push_back(datum.value("full", false));
    }
    // Hands out a copy, so a caller can go through it while emit() appends to the original.
    std::vector<bool> told() {
        std::lock_guard lock(lock_);
        return told_;
    }

  private:
    std::mutex lock_;
    std::vector<bool> told_;
};

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". With "\n" it gives the number of finished lines.
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class LibraryDiskFullTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(disk());
        if (mount("tmpfs", disk().c_str(), "tmpfs", 0, "size=192k") != 0) {
            GTEST_SKIP() << "no tmpfs can be mounted here";
        }
        // Set only once the mount has worked, because TearDown also runs after a skipped SetUp and
        // must not unmount anything then.
        mounted_ = true;
        setAppEvents(&events_);
    }
    void TearDown() override {
        // The sink is taken away before events_ is destroyed, and the library is closed before its
        // disk goes.
        setAppEvents(nullptr);
        library_.reset();
        if (mounted_) umount2(disk().c_str(), MNT_DETACH);
    }

    std::string disk() const { return temp_ / "data"; }
    std::string clips() const { return temp_ / "clips"; }

    // Stays at -1 when the query yields no row, which can never equal kClips, so the polling loop
    // below keeps waiting.
    int64_t rows() {
        int64_t count = -1;
        library_->query("SELECT COUNT(*) FROM videos", {}, [&](const Statement& row) -> Error {
            count = row.columnInt(0);
            return std::nullopt;
        });
        return count;
    }

    std::string scan() {
        std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        scanFolder(clips(), *library_, out.get());
        return testing::readAll(out.get());
    }

    testing::TempDir temp_;
    bool mounted_ = false;
    RecordedEvents events_;
    std::unique_ptr<Library> library_;
};

TEST_F(LibraryDiskFullTest, AFullDiskIsToldOnceAndTheScanGoesOnWhenThereIsRoom) {
    constexpr int kClips = 1500;
    fs::create_directories(clips());
    // The padding makes the rows outgrow the disk: 1500 names with 120 x's each are 180,000 bytes,
    // and path and title both hold them, against 196,608 bytes of tmpfs. The clips lie outside
    // disk() and take none of its room.
    for (int i = 0; i < kClips; ++i) {
        testing::writeFile(clips() + "/clip number " + std::to_string(i) + " " +
                               std::string(120, 'x') + ".mp4",
                           "c");
    }
    library_ = std::make_unique<Library>(disk() + "/tessel.db");
    ASSERT_FALSE(createTables(*library_));
    // Watched from before the scan, as at start-up.
    FolderWatch watch(clips(), *library_, {}, FolderWatchTiming{200ms, 1000ms, 60000ms, 300ms});
    ASSERT_TRUE(watch.waitUntilWatching());

    const std::string printed = scan();
    ASSERT_LT(rows(), kClips) << "the disk did not fill";
    EXPECT_EQ(countOf(printed, "\n"), 2u) << printed;
    EXPECT_EQ(countOf(printed, "The disk that holds the library is full"), 1u) << printed;
    EXPECT_EQ(countOf(printed, "Error"), 0u) << printed.substr(0, 2000);
    // Still full: nothing more is said.
    const std::string again = scan();
    EXPECT_EQ(countOf(again, "\n"), 1u) << again.substr(0, 2000);
    // Must be fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(events_.told().empty());
    EXPECT_EQ(events_.told().back(), true);

    // Room again: the watch goes on by itself.
    ASSERT_EQ(mount("tmpfs", disk().c_str(), "tmpfs", MS_REMOUNT, "size=16m"), 0);
    // One deadline serves both loops: the second gets only what the first left of the 20 seconds.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (rows() != kClips && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(rows(), kClips);
    // The event may arrive after the last row, so it is waited for separately.
    while (events_.told().back() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
    }
    // Full until room came, then room; nothing after it.
    const std::vector<bool> told = events_.told();
    // One false in the whole list, and that one last, means every entry before it is true.
    EXPECT_EQ(std::count(told.begin(), told.end(), false), 1) << told.size();
    EXPECT_FALSE(told.back());
}

}  // namespace
}  // namespace tessel
