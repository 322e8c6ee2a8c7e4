// A clip's rating and tags follow its file, not its name: swaps and cycles
// of names, a move done as a copy and a delete, a rename onto the name of a
// clip deleted earlier, both while the program watches (real inotify) and
// while it is closed (the scan at start-up). And a clip deleted earlier is
// never taken for a moved one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "media/scanning/clip_facts.h"
#include "media/scanning/folder_watch.h"
#include "media/scanning/scanner.h"
#include "store/library.h"
#include "tests/media/temp_dir.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string bytesOf(unsigned seed, size_t size = 200 * 1024) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// A playable clip as the library holds it: its rating, and the tag that
// went with the rating when it was given.
struct Held {
    int64_t rating;
    int64_t tag;
    bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Held& held) {
    return os << "{rating " << held.rating << ", tag " << held.tag << "}";
}

enum class Mode { Watched, Closed };

struct MoveCase {
    const char* name;
    // Shell steps run in the clip folder; the watch brings in each before
    // the next runs. A closed program looks only at the end, or between the
    // steps too when `closedLooksBetween`.
    std::vector<std::string> steps;
    // Every playable clip afterwards, by path.
    std::map<std::string, Held> expected;
    bool closedLooksBetween = false;
};

class ClipMovesTest : public ::testing::TestWithParam<Mode> {
  protected:
    void SetUp() override { fs::create_directories(clips()); }
    void TearDown() override { watch_.reset(); }

    std::string clips() const { return temp_ / "clips"; }

    void put(const std::string& name, const std::string& bytes) {
        testing::writeFile(clips() + "/" + name, bytes);
    }

    void scanAndRead() {
        std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        scanFolder(clips(), *library_, out.get());
        recordClipFacts(clips(), *library_);
    }

    void rate(const std::string& filePath, int64_t rating) {
        ASSERT_FALSE(library_->exec("UPDATE videos SET quality_score = ? WHERE file_path = ?",
                                    {rating, filePath}));
        ASSERT_FALSE(library_->exec(
            "INSERT INTO video_tags (video_id, tag_id) SELECT id, ? FROM videos WHERE file_path = ?",
            {rating * 10, filePath}));
    }

    std::map<std::string, Held> playable() {
        std::map<std::string, Held> result;
        EXPECT_FALSE(library_->query(
            "SELECT v.file_path, v.quality_score, IFNULL((SELECT MAX(tag_id) FROM video_tags t "
            "WHERE t.video_id = v.id), 0) FROM videos v WHERE v.can_play = 1",
            {}, [&](const Statement& row) -> Error {
                result[row.columnText(0)] = {row.columnInt(1), row.columnInt(2)};
                return std::nullopt;
            }));
        return result;
    }

    void run(const std::string& step) {
        const std::string command = "cd '" + clips() + "' && " + step;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // The watch has brought in what happened: it has acted and then stayed
    // quiet for a while.
    void waitForWatch() {
        const auto end = std::chrono::steady_clock::now() + 10s;
        int seen = changes_.load();
        auto quietSince = std::chrono::steady_clock::now();
        bool acted = false;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(50ms);
            if (changes_.load() != seen) {
                seen = changes_.load();
                acted = true;
                quietSince = std::chrono::steady_clock::now();
            } else if (acted && std::chrono::steady_clock::now() - quietSince > 800ms) {
                return;
            }
        }
    }

    // Three rated clips, scanned; watched in the watched mode.
    void prepare() {
        library_ = std::make_unique<Library>(temp_ / (std::string("tessel-") +
                                                      std::to_string(caseNumber_++) + ".db"));
        ASSERT_FALSE(createTables(*library_));
        fs::remove_all(clips());
        fs::create_directories(clips() + "/sub");
        put("d.mp4", bytesOf(1));
        put("e.mp4", bytesOf(2));
        put("f.mp4", bytesOf(3));
        scanAndRead();
        rate("d.mp4", 4);
        rate("e.mp4", 2);
        rate("f.mp4", 1);
        if (GetParam() == Mode::Watched) {
            FolderWatch::Hooks hooks;
            hooks.onChanged = [this] { ++changes_; };
            watch_ = std::make_unique<FolderWatch>(clips(), *library_, std::move(hooks),
                                                   FolderWatchTiming{200ms, 1000ms, 60000ms});
            ASSERT_TRUE(watch_->waitUntilWatching());
        }
    }

    void check(const MoveCase& one) {
        prepare();
        for (size_t i = 0; i < one.steps.size(); ++i) {
            run(one.steps[i]);
            if (GetParam() == Mode::Watched) {
                waitForWatch();
            } else if (one.closedLooksBetween || i + 1 == one.steps.size()) {
                scanAndRead();
            }
        }
        EXPECT_EQ(playable(), one.expected);
        watch_.reset();
    }

    testing::TempDir temp_;
    std::unique_ptr<Library> library_;
    std::unique_ptr<FolderWatch> watch_;
    std::atomic<int> changes_{0};
    int caseNumber_ = 0;
};

TEST_P(ClipMovesTest, RatingsAndTagsFollowTheFiles) {
    const std::vector<MoveCase> cases = {
        {"names swapped",
         {"mv d.mp4 d.tmp && mv e.mp4 d.mp4 && mv d.tmp e.mp4"},
         {{"d.mp4", {2, 20}}, {"e.mp4", {4, 40}}, {"f.mp4", {1, 10}}}},
        {"names swapped through a clip name",
         {"mv d.mp4 t.mp4 && mv e.mp4 d.mp4 && mv t.mp4 e.mp4"},
         {{"d.mp4", {2, 20}}, {"e.mp4", {4, 40}}, {"f.mp4", {1, 10}}}},
        {"three names in a cycle",
         {"mv d.mp4 d.tmp && mv e.mp4 d.mp4 && mv f.mp4 e.mp4 && mv d.tmp f.mp4"},
         {{"d.mp4", {2, 20}}, {"e.mp4", {1, 10}}, {"f.mp4", {4, 40}}}},
        {"moved as a copy and a delete",
         {"cp -p d.mp4 sub/d.mp4", "rm d.mp4"},
         {{"sub/d.mp4", {4, 40}}, {"e.mp4", {2, 20}}, {"f.mp4", {1, 10}}}},
        {"copied and deleted at once",
         {"cp -p e.mp4 sub/moved.mkv && rm e.mp4"},
         {{"d.mp4", {4, 40}}, {"sub/moved.mkv", {2, 20}}, {"f.mp4", {1, 10}}}},
        {"renamed onto the name of a clip deleted earlier",
         {"rm d.mp4", "mv e.mp4 d.mp4"},
         {{"d.mp4", {2, 20}}, {"f.mp4", {1, 10}}},
         true},
        {"a folder renamed onto the name of a folder deleted earlier",
         {"mkdir old && mv d.mp4 old/x.mp4", "rm -r old", "mkdir keep && mv e.mp4 keep/x.mp4",
          "mv keep old"},
         {{"old/x.mp4", {2, 20}}, {"f.mp4", {1, 10}}},
         true},
        {"renamed onto a clip, replacing it",
         {"mv -f e.mp4 d.mp4"},
         {{"d.mp4", {2, 20}}, {"f.mp4", {1, 10}}}},
    };
    for (const MoveCase& one : cases) {
        SCOPED_TRACE(one.name);
        check(one);
    }
}

TEST_P(ClipMovesTest, AFileRewrittenInPlaceKeepsThePathsRow) {
    check({"rewritten", {"head -c 150000 /dev/urandom > d.mp4"},
           {{"d.mp4", {4, 40}}, {"e.mp4", {2, 20}}, {"f.mp4", {1, 10}}}});
    // A copy over a clip, the original kept: the path keeps its row.
    check({"copied over", {"cp -p e.mp4 d.mp4"},
           {{"d.mp4", {4, 40}}, {"e.mp4", {2, 20}}, {"f.mp4", {1, 10}}}});
}

TEST_P(ClipMovesTest, ACopyKeepsWhatTheUserGaveIt) {
    if (GetParam() == Mode::Closed) GTEST_SKIP() << "a copy and a delete seen one by one";
    prepare();
    run("cp -p d.mp4 sub/d.mp4");
    waitForWatch();
    rate("sub/d.mp4", 5);
    run("rm d.mp4");
    waitForWatch();
    EXPECT_EQ(playable(), (std::map<std::string, Held>{
                              {"sub/d.mp4", {5, 50}}, {"e.mp4", {2, 20}}, {"f.mp4", {1, 10}}}));
}

INSTANTIATE_TEST_SUITE_P(WatchedAndClosed, ClipMovesTest,
                         ::testing::Values(Mode::Watched, Mode::Closed),
                         [](const auto& info) {
                             return info.param == Mode::Watched ? "Watched" : "Closed";
                         });

// A clip deleted earlier (the program saw it go) whose bytes, size and
// whole second another clip shares is not taken for that clip when the
// other moves while the program is closed.
class DeletedTwinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        library_ = std::make_unique<Library>(temp_ / "tessel.db");
        ASSERT_FALSE(createTables(*library_));
        fs::create_directories(clips());
    }
    std::string clips() const { return temp_ / "clips"; }
    std::string at(const std::string& name) const { return clips() + "/" + name; }

    void put(const std::string& name, const std::string& bytes, long nanoseconds) {
        testing::writeFile(at(name), bytes);
        const timespec times[2] = {{1700000000, nanoseconds}, {1700000000, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, at(name).c_str(), times, 0), 0);
    }
    void scanAndRead() {
        std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        scanFolder(clips(), *library_, out.get());
        recordClipFacts(clips(), *library_);
    }
    int64_t ratingAt(const std::string& filePath) {
        int64_t rating = -1;
        EXPECT_FALSE(library_->query(
            "SELECT quality_score FROM videos WHERE file_path = ? AND can_play = 1", {filePath},
            [&](const Statement& row) -> Error {
                rating = row.columnInt(0);
                return std::nullopt;
            }));
        return rating;
    }

    testing::TempDir temp_;
    std::unique_ptr<Library> library_;
};

TEST_F(DeletedTwinTest, AClipDeletedEarlierIsNotTakenForAMovedOne) {
    put("old.mp4", bytesOf(9), 100);
    put("kept.mp4", bytesOf(9), 200);
    scanAndRead();
    ASSERT_FALSE(library_->exec("UPDATE videos SET quality_score = 5 WHERE file_path = 'kept.mp4'"));
    // Deleted while the program looked; then the other one renamed while closed.
    fs::remove(at("old.mp4"));
    scanAndRead();
    fs::rename(at("kept.mp4"), at("renamed.mp4"));
    scanAndRead();
    EXPECT_EQ(ratingAt("renamed.mp4"), 5);
}

TEST_F(DeletedTwinTest, TwinsMovedTogetherAreToldApartByTheNanoseconds) {
    put("a.mp4", bytesOf(9), 100);
    put("b.mp4", bytesOf(9), 200);
    scanAndRead();
    ASSERT_FALSE(library_->exec("UPDATE videos SET quality_score = 3 WHERE file_path = 'a.mp4'"));
    ASSERT_FALSE(library_->exec("UPDATE videos SET quality_score = 4 WHERE file_path = 'b.mp4'"));
    fs::create_directories(at("sorted"));
    fs::rename(at("a.mp4"), at("sorted/a.mp4"));
    fs::rename(at("b.mp4"), at("sorted/b.mp4"));
    scanAndRead();
    EXPECT_EQ(ratingAt("sorted/a.mp4"), 3);
    EXPECT_EQ(ratingAt("sorted/b.mp4"), 4);
}

}  // namespace
}  // namespace tessel
