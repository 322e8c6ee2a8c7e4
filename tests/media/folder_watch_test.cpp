// The folder watch on real folders with real inotify: changes reach the
// library within two seconds, renames and moves keep a clip's row, a file
// being written appears once it is complete, and a folder that cannot be
// watched is told once and scanned again instead.
#include "media/scanning/folder_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/scanning/clip_facts.h"
#include "media/scanning/scanner.h"
#include "tests/media/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A clip's row; an id of 0 stands for any id (a new clip's).
struct ClipState {
    int64_t id;
    int64_t canPlay;
    int64_t rating;
    bool operator==(const ClipState& other) const {
        return (id == 0 || other.id == 0 || id == other.id) && canPlay == other.canPlay &&
               rating == other.rating;
    }
};

std::ostream& operator<<(std::ostream& os, const ClipState& state) {
    return os << "{id " << state.id << ", can_play " << state.canPlay << ", rating " << state.rating
              << "}";
}

class FolderWatchTest : public ::testing::Test {
  public:
    void SetUp() override {
        library_ = std::make_unique<Library>(temp_ / "tessel.db");
        ASSERT_FALSE(createTables(*library_));
        fs::create_directories(clips());
    }

    std::string clips() const { return temp_ / "clips"; }
    std::string at(const std::string& name) const { return clips() + "/" + name; }

    void startWatch(FolderWatchTiming timing = {200ms, 1000ms, 60000ms}) {
        FolderWatch::Hooks hooks;
        hooks.onChanged = [this] { ++changes_; };
        hooks.onWatchFailed = [this](const std::string& problem) {
            std::lock_guard lock(lock_);
            problems_.push_back(problem);
        };
        watch_ = std::make_unique<FolderWatch>(clips(), *library_, std::move(hooks), timing);
    }

    std::optional<ClipState> clip(const std::string& filePath) {
        std::optional<ClipState> state;
        EXPECT_FALSE(library_->query(
            "SELECT id, can_play, quality_score FROM videos WHERE file_path = ?", {filePath},
            [&](const Statement& row) -> Error {
                state = ClipState{row.columnInt(0), row.columnInt(1), row.columnInt(2)};
                return std::nullopt;
            }));
        return state;
    }

    int64_t count(const std::string& sql) {
        int64_t value = -1;
        EXPECT_FALSE(library_->query(sql, {}, [&](const Statement& row) -> Error {
            value = row.columnInt(0);
            return std::nullopt;
        }));
        return value;
    }

    // Waits up to `limit` for the clip to be in the state; the state seen last.
    std::optional<ClipState> waitFor(const std::string& filePath, std::optional<ClipState> wanted,
                                     std::chrono::milliseconds limit = 2000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::optional<ClipState> seen;
        do {
            seen = clip(filePath);
            if (seen == wanted) break;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < end);
        return seen;
    }

    void scanAtStart() {
        std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        scanFolder(clips(), *library_, out.get());
        recordClipFacts(clips(), *library_);
    }

    TempDir temp_;
    std::unique_ptr<Library> library_;
    std::unique_ptr<FolderWatch> watch_;
    std::atomic<int> changes_{0};
    std::atomic<int> followed_{0};
    std::mutex lock_;
    std::vector<std::string> problems_;
};

TEST_F(FolderWatchTest, ChangesReachTheLibraryAndMovedClipsKeepTheirRows) {
    testing::writeFile(at("a.mp4"), std::string(200000, 'a'));
    fs::create_directories(at("sub"));
    scanAtStart();
    ASSERT_FALSE(library_->exec("UPDATE videos SET quality_score = 5 WHERE id = 1"));
    startWatch();
    ASSERT_TRUE(watch_->waitUntilWatching());

    // A file copied in, and a whole folder.
    testing::writeFile(at("new.mkv"), "fresh");
    EXPECT_EQ(waitFor("new.mkv", ClipState{2, 1, 0}), (ClipState{2, 1, 0}));
    testing::writeFile(temp_ / "outside/tree/x.webm", "x");
    testing::writeFile(temp_ / "outside/tree/deeper/y.avi", "y");
    fs::copy(temp_ / "outside/tree", at("sub/tree"), fs::copy_options::recursive);
    EXPECT_EQ(waitFor("sub/tree/deeper/y.avi", ClipState{0, 1, 0}), (ClipState{0, 1, 0}));
    EXPECT_EQ(clip("sub/tree/x.webm"), (ClipState{0, 1, 0}));
    // A folder moved in from outside, at once.
    fs::rename(temp_ / "outside", at("moved-in"));
    EXPECT_EQ(waitFor("moved-in/tree/x.webm", ClipState{0, 1, 0}), (ClipState{0, 1, 0}));
    EXPECT_EQ(clip("moved-in/tree/deeper/y.avi"), (ClipState{0, 1, 0}));

    // Removed: the row stays, not playable.
    fs::remove(at("new.mkv"));
    EXPECT_EQ(waitFor("new.mkv", ClipState{2, 0, 0}), (ClipState{2, 0, 0}));

    // Renamed, moved across folders, its folder renamed: the same row.
    fs::rename(at("a.mp4"), at("b.mp4"));
    EXPECT_EQ(waitFor("b.mp4", ClipState{1, 1, 5}), (ClipState{1, 1, 5}));
    fs::rename(at("b.mp4"), at("sub/c.mp4"));
    EXPECT_EQ(waitFor("sub/c.mp4", ClipState{1, 1, 5}), (ClipState{1, 1, 5}));
    fs::rename(at("sub"), at("sub2"));
    EXPECT_EQ(waitFor("sub2/c.mp4", ClipState{1, 1, 5}), (ClipState{1, 1, 5}));
    EXPECT_EQ(clip("sub2/tree/deeper/y.avi"), (ClipState{0, 1, 0}));
    // The renamed folder is still watched under its new name.
    testing::writeFile(at("sub2/tree/z.mp4"), "z");
    EXPECT_EQ(waitFor("sub2/tree/z.mp4", ClipState{0, 1, 0}), (ClipState{0, 1, 0}));

    // Moved out of the folder it goes; back in under another name it comes
    // back with its rating.
    fs::rename(at("sub2/c.mp4"), temp_ / "away.mp4");
    EXPECT_EQ(waitFor("sub2/c.mp4", ClipState{1, 0, 5}), (ClipState{1, 0, 5}));
    fs::rename(temp_ / "away.mp4", at("home.mp4"));
    EXPECT_EQ(waitFor("home.mp4", ClipState{1, 1, 5}), (ClipState{1, 1, 5}));

    EXPECT_EQ(count("SELECT COUNT(*) FROM videos"), 7);
    EXPECT_GT(changes_.load(), 0);
    std::lock_guard lock(lock_);
    EXPECT_TRUE(problems_.empty());
}

TEST_F(FolderWatchTest, FileBeingWrittenAppearsOnceWhenComplete) {
    startWatch();
    ASSERT_TRUE(watch_->waitUntilWatching());
    const std::string chunk(64 * 1024, 'v');
    {
        std::ofstream file(at("slow.mp4"), std::ios::binary);
        for (int i = 0; i < 6; ++i) {
            file << chunk << std::flush;
            std::this_thread::sleep_for(150ms);
            EXPECT_EQ(clip("slow.mp4"), std::nullopt) << "after chunk " << i;
        }
    }
    EXPECT_EQ(waitFor("slow.mp4", ClipState{1, 1, 0}), (ClipState{1, 1, 0}));
    EXPECT_EQ(count("SELECT file_size FROM videos WHERE file_path = 'slow.mp4'"), 6 * 64 * 1024);

    // A file left open is taken once it has been left alone for a while.
    const int fd = open(at("open.mp4").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(clip("open.mp4"), std::nullopt);
    EXPECT_EQ(waitFor("open.mp4", ClipState{2, 1, 0}), (ClipState{2, 1, 0}));
    close(fd);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos"), 2);
}

TEST_F(FolderWatchTest, NewWatchTakesOverFromTheOldFolder) {
    startWatch();
    ASSERT_TRUE(watch_->waitUntilWatching());
    watch_.reset();
    const std::string other = temp_ / "other";
    fs::create_directories(other);
    FolderWatch moved(other, *library_, {});
    ASSERT_TRUE(moved.waitUntilWatching());
    testing::writeFile(at("old.mp4"), "old");
    testing::writeFile(other + "/new.mp4", "new");
    EXPECT_EQ(waitFor("new.mp4", ClipState{1, 1, 0}), (ClipState{1, 1, 0}));
    EXPECT_EQ(clip("old.mp4"), std::nullopt);
}

// The clip folder taken from under the watch in the ways a person does it;
// each time the watch follows what is there now, and says so.
struct LostFolderCase {
    const char* name;
    std::function<bool(FolderWatchTest&)> take;  // false: cannot be done here
    std::function<void(FolderWatchTest&)> bringBack;
};

TEST_F(FolderWatchTest, AFolderDeletedReplacedOrRemountedIsFollowedAgain) {
    const auto mountDisk = [](FolderWatchTest& t) {
        return std::system(("mount -t tmpfs -o size=4m tmpfs '" + t.clips() + "'").c_str()) == 0;
    };
    const std::vector<LostFolderCase> cases = {
        {"deleted and made again",
         [](FolderWatchTest& t) {
             fs::remove_all(t.clips());
             return true;
         },
         [](FolderWatchTest& t) { fs::create_directory(t.clips()); }},
        {"renamed away and replaced",
         [](FolderWatchTest& t) {
             fs::rename(t.clips(), t.temp_ / "clips.old");
             return true;
         },
         [](FolderWatchTest& t) { fs::create_directory(t.clips()); }},
        {"its disk unmounted and mounted again",
         [](FolderWatchTest& t) {
             return std::system(("umount '" + t.clips() + "'").c_str()) == 0;
         },
         [mountDisk](FolderWatchTest& t) { ASSERT_TRUE(mountDisk(t)); }},
    };
    for (const LostFolderCase& one : cases) {
        SCOPED_TRACE(one.name);
        watch_.reset();
        fs::remove_all(temp_ / "clips.old");
        if (std::string(one.name).find("disk") != std::string::npos && !mountDisk(*this)) {
            std::cout << "no mount here: " << one.name << " left out\n";
            continue;
        }
        const std::string before =
            std::string("before ") + std::to_string(followed_.load()) + ".mp4";
        testing::writeFile(at(before), "before");
        scanAtStart();
        std::atomic<int> thereAgain{0};
        FolderWatch::Hooks hooks;
        hooks.onFollowedAgain = [&](bool folderThere) {
            ++followed_;
            if (folderThere) ++thereAgain;
        };
        watch_ = std::make_unique<FolderWatch>(clips(), *library_, std::move(hooks),
                                               FolderWatchTiming{200ms, 1000ms, 60000ms, 300ms});
        ASSERT_TRUE(watch_->waitUntilWatching());
        testing::writeFile(at("seen.mp4"), "seen");
        ASSERT_EQ(waitFor("seen.mp4", ClipState{0, 1, 0}), (ClipState{0, 1, 0}));

        ASSERT_TRUE(one.take(*this));
        // Its clips are no longer playable.
        EXPECT_EQ(waitFor(before, ClipState{0, 0, 0}, 5000ms), (ClipState{0, 0, 0}));
        one.bringBack(*this);
        // What is there now is followed: a clip put there appears.
        testing::writeFile(at("after.mp4"), before);
        EXPECT_EQ(waitFor("after.mp4", ClipState{0, 1, 0}, 5000ms), (ClipState{0, 1, 0}));
        EXPECT_EQ(clip(before), (ClipState{0, 0, 0}));
        // And it is still followed after that.
        testing::writeFile(at("later.mp4"), "later");
        EXPECT_EQ(waitFor("later.mp4", ClipState{0, 1, 0}, 5000ms), (ClipState{0, 1, 0}));
        EXPECT_GE(thereAgain.load(), 1);
        watch_.reset();
        if (std::string(one.name).find("disk") != std::string::npos) {
            std::system(("umount '" + clips() + "'").c_str());
        }
        for (const char* name : {"seen.mp4", "after.mp4", "later.mp4"}) {
            fs::remove(at(name));
            ASSERT_FALSE(library_->exec("UPDATE videos SET can_play = 0 WHERE file_path = ?",
                                        {std::string(name)}));
        }
    }
}

// Run by CTest in a user namespace of its own whose watch limit is lowered
// (see CMakeLists.txt); elsewhere it has nothing to show.
TEST_F(FolderWatchTest, WatchLimitIsToldOnceAndTheFolderScannedInstead) {
    std::ifstream limitFile("/proc/sys/user/max_inotify_watches");
    long limit = 0;
    limitFile >> limit;
    if (limit <= 0 || limit > 16) GTEST_SKIP() << "the watch limit is not lowered here";
    for (int i = 0; i < 20; ++i) fs::create_directories(at("f" + std::to_string(i)));
    startWatch({200ms, 1000ms, 1000ms});
    EXPECT_FALSE(watch_->waitUntilWatching());
    testing::writeFile(at("f19/late.mp4"), "late");
    EXPECT_EQ(waitFor("f19/late.mp4", ClipState{1, 1, 0}, 3000ms), (ClipState{1, 1, 0}));
    std::this_thread::sleep_for(1200ms);
    std::lock_guard lock(lock_);
    ASSERT_EQ(problems_.size(), 1u);
    const std::string note = watchLimitNote(problems_.front());
    EXPECT_NE(note.find("fs.inotify.max_user_watches"), std::string::npos) << note;
    EXPECT_NE(note.find("sudo sysctl fs.inotify.max_user_watches=524288"), std::string::npos);
}

}  // namespace
}  // namespace tessel
