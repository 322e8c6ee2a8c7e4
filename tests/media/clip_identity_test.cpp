// A clip keeps its row across renames and moves made while the program was
// closed, told by its file's size, time and edges; and each clip's size and
// length go on record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "media/scanning/clip_facts.h"
#include "media/scanning/scanner.h"
#include "store/library.h"
#include "tests/media/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// One row of the videos table as clipRows reads it. The expected lists fill it by position, so {1,
// "a.mp4", "a", 1, 3, 1} is id 1, playable, rated 3 and vertical; reordering the fields would
// silently change what those lists mean.
struct Clip {
    int64_t id;
    std::string filePath;
    std::string title;
    int64_t canPlay;
    int64_t rating;
    int64_t vertical;
    bool operator==(const Clip&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints rows with it when a comparison
// fails.
std::ostream& operator<<(std::ostream& os, const Clip& clip) {
    return os << "{" << clip.id << ", " << clip.filePath << ", " << clip.title << ", "
              << clip.canPlay << ", " << clip.rating << ", " << clip.vertical << "}";
}

// Bytes that differ from file to file, of a size that spans both hashed ends.
std::string bytesOf(unsigned seed, size_t size = 300 * 1024) {
    // The standard fixes the output of mt19937, so a seed yields the same bytes on every call.
    // Tests use this to make an exact copy of a file under another name, and a different seed for
    // a file of equal size but other content.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// Gives each test its own folder with an empty library beside, not inside, the scanned clips
// folder. The helpers are public because the functions in IdentityCase call them from outside the
// class.
class ClipIdentityTest : public ::testing::Test {
  public:
    void SetUp() override {
        library_ = std::make_unique<Library>(temp_ / "tessel.db");
        ASSERT_FALSE(createTables(*library_));
        fs::create_directory(clips());
    }

    std::string clips() const { return temp_ / "clips"; }
    std::string at(const std::string& name) const { return clips() + "/" + name; }

    // A file with the given bytes and modification time.
    void put(const std::string& name, const std::string& bytes, time_t modified = 1700000000) {
        // The time is set after the writing, which would otherwise stamp the file with the
        // present. Files put with the default time and size agree in both, so only their content
        // tells them apart.
        testing::writeFile(at(name), bytes);
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, at(name).c_str(), times, 0), 0);
    }

    void move(const std::string& from, const std::string& to) {
        // A rename does not create missing folders. It leaves the file's bytes and modification
        // time as they were, which is what lets a scan know the clip again.
        fs::create_directories(fs::path(at(to)).parent_path());
        fs::rename(at(from), at(to));
    }

    // A scan as at start-up: the walk, then the pass that reads the files.
    void scanAndRead() {
        // The scan's output goes to a temporary file that vanishes when it is closed.
        std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        // Tests change the folder between two calls of scanAndRead: the first puts rows and
        // fingerprints on record, the second has to match the files it finds against them.
        scanFolder(clips(), *library_, out.get());
        recordClipFacts(clips(), *library_);
    }

    void rate(const std::string& filePath, int64_t rating) {
        // Marks a row with data no scan sets: a row made anew shows 0 and 0 in these columns, a
        // row that was kept shows the rating and 1. A path that matches no row updates nothing and
        // still passes here.
        ASSERT_FALSE(library_->exec(
            "UPDATE videos SET quality_score = ?, vertical_screen = 1 WHERE file_path = ?",
            {rating, filePath}));
    }

    std::vector<Clip> clipRows() {
        std::vector<Clip> result;
        // ASSERT macros need a function returning void, hence EXPECT. Ordering by id keeps the
        // result stable, and a kept id is how the tests tell a row taken over from a new one.
        EXPECT_FALSE(library_->query(
            "SELECT id, file_path, title, can_play, quality_score, vertical_screen FROM videos "
            "ORDER BY id",
            {}, [&](const Statement& row) -> Error {
                result.push_back({row.columnInt(0), row.columnText(1), row.columnText(2),
                                  row.columnInt(3), row.columnInt(4), row.columnInt(5)});
                return std::nullopt;
            }));
        return result;
    }

    std::map<std::string, std::pair<int64_t, int64_t>> sizesAndLengths() {
        std::map<std::string, std::pair<int64_t, int64_t>> result;
        // -1 stands for NULL, so that a value not on record differs from a real 0.
        EXPECT_FALSE(library_->query(
            "SELECT file_path, IFNULL(file_size, -1), IFNULL(duration, -1) FROM videos", {},
            [&](const Statement& row) -> Error {
                result[row.columnText(0)] = {row.columnInt(1), row.columnInt(2)};
                return std::nullopt;
            }));
        return result;
    }

    TempDir temp_;
    std::unique_ptr<Library> library_;
};

TEST_F(ClipIdentityTest, ClipMovedWhileClosedKeepsItsRowAndData) {
    put("a.mp4", bytesOf(1));
    put("keep.mkv", bytesOf(2));
    scanAndRead();
    rate("a.mp4", 4);
    // The link names the row by id, so the count further down finds it only if the moved clip is
    // still row 1.
    ASSERT_FALSE(library_->exec("INSERT INTO video_tags (video_id, tag_id) VALUES (1, 9)"));

    // Renamed into a subfolder while the program was closed.
    move("a.mp4", "sorted/Renamed.MP4");
    scanAndRead();
    // Path and title follow the new file name, while id, rating and the vertical mark stay.
    EXPECT_EQ(clipRows(), (std::vector<Clip>{{1, "sorted/Renamed.MP4", "Renamed", 1, 4, 1},
                                             {2, "keep.mkv", "keep", 1, 0, 0}}));
    int64_t tags = 0;
    ASSERT_FALSE(library_->query("SELECT COUNT(*) FROM video_tags WHERE video_id = 1", {},
                                 [&](const Statement& row) -> Error {
                                     tags = row.columnInt(0);
                                     return std::nullopt;
                                 }));
    EXPECT_EQ(tags, 1);

    // And back, once more.
    move("sorted/Renamed.MP4", "a.mp4");
    // Moving back works only if the row taken over can itself be matched again under its new path.
    scanAndRead();
    EXPECT_EQ(clipRows().front(), (Clip{1, "a.mp4", "a", 1, 4, 1}));
}

// What is left of the folder after a first scan, and what the second scan
// must make of it.
struct IdentityCase {
    const char* name;
    std::function<void(ClipIdentityTest&)> change;
    std::vector<Clip> expected;
};

TEST_F(ClipIdentityTest, OnlyExactlyOneMatchingLostFileTakesOverARow) {
    // Before each change a.mp4 is row 1, rated 3 and vertical, and b.mp4 is row 2. In the expected
    // rows a fourth value of 0 is a clip whose file is gone but whose row is kept, and an id from
    // 3 up is a file taken as new.
    const std::vector<IdentityCase> cases = {
        {"a copy stays two clips",
         [](ClipIdentityTest& t) { t.put("copy.mp4", bytesOf(1)); },
         {{1, "a.mp4", "a", 1, 3, 1},
          {2, "b.mp4", "b", 1, 0, 0},
          {3, "copy.mp4", "copy", 1, 0, 0}}},
        {"same size and time, other content: not merged",
         [](ClipIdentityTest& t) {
             // Size and time equal those of the lost a.mp4, so the content alone must keep
             // other.mp4 from taking over row 1.
             fs::remove(t.at("a.mp4"));
             t.put("other.mp4", bytesOf(7));
         },
         {{1, "a.mp4", "a", 0, 3, 1},
          {2, "b.mp4", "b", 1, 0, 0},
          {3, "other.mp4", "other", 1, 0, 0}}},
        {"one lost file met twice: neither takes it over",
         [](ClipIdentityTest& t) {
             // Both files fit the lost a.mp4 equally well. Neither gets row 1, and they become
             // rows 3 and 4.
             t.move("a.mp4", "one.mp4");
             t.put("two.mp4", bytesOf(1));
         },
         {{1, "a.mp4", "a", 0, 3, 1},
          {2, "b.mp4", "b", 1, 0, 0},
          {3, "one.mp4", "one", 1, 0, 0},
          {4, "two.mp4", "two", 1, 0, 0}}},
        {"moved into a new folder with another name",
         [](ClipIdentityTest& t) { t.move("a.mp4", "deep/er/z.webm"); },
         {{1, "deep/er/z.webm", "z", 1, 3, 1}, {2, "b.mp4", "b", 1, 0, 0}}},
        {"other time, same content: not told",
         [](ClipIdentityTest& t) {
             // The second put rewrites the same bytes with a time 100 seconds later, which is
             // enough to make it a new clip.
             t.move("a.mp4", "later.mp4");
             t.put("later.mp4", bytesOf(1), 1700000100);
         },
         {{1, "a.mp4", "a", 0, 3, 1},
          {2, "b.mp4", "b", 1, 0, 0},
          {3, "later.mp4", "later", 1, 0, 0}}},
    };
    for (const IdentityCase& one : cases) {
        SCOPED_TRACE(one.name);
        // Every case starts with a new folder and a new library, so ids count from 1 again as the
        // expected rows assume.
        fs::remove_all(clips());
        fs::remove(temp_ / "tessel.db");
        library_ = std::make_unique<Library>(temp_ / "tessel.db");
        ASSERT_FALSE(createTables(*library_));
        put("a.mp4", bytesOf(1));
        put("b.mp4", bytesOf(2));
        scanAndRead();
        rate("a.mp4", 3);
        one.change(*this);
        scanAndRead();
        EXPECT_EQ(clipRows(), one.expected);
    }
}

// The reverse of one lost file met twice: y.mp4 matches two lost rows alike, so it could belong to
// either and gets row 3 instead.
TEST_F(ClipIdentityTest, TwoLostClipsAlikeAreNeitherTakenOver) {
    put("x1.mp4", bytesOf(5));
    put("x2.mp4", bytesOf(5));
    scanAndRead();
    fs::remove(at("x1.mp4"));
    move("x2.mp4", "y.mp4");
    scanAndRead();
    EXPECT_EQ(clipRows(), (std::vector<Clip>{{1, "x1.mp4", "x1", 0, 0, 0},
                                             {2, "x2.mp4", "x2", 0, 0, 0},
                                             {3, "y.mp4", "y", 1, 0, 0}}));
}

TEST_F(ClipIdentityTest, FilesOfAnOlderBuildAreReadAndLeftReadable) {
    put("a.mp4", bytesOf(1));
    scanAndRead();
    // The five tables are as they were; the fingerprints live beside them.
    std::vector<std::string> tables;
    // sqlite_sequence is SQLite's own bookkeeping table. Ordering by rowid lists the tables as
    // they were created, with the fingerprints after the five others.
    ASSERT_FALSE(library_->query(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' "
        "ORDER BY rowid",
        {}, [&](const Statement& row) -> Error {
            tables.push_back(row.columnText(0));
            return std::nullopt;
        }));
    EXPECT_EQ(tables, (std::vector<std::string>{"videos", "categories", "tags", "tag_categories",
                                                "video_tags", "clip_fingerprints"}));
    // A library without them (an older build's) is scanned as before.
    ASSERT_FALSE(library_->exec("DROP TABLE clip_fingerprints"));
    // With its fingerprint dropped, the renamed clip can't be known again: row 1 stays behind as
    // unplayable and b.mp4 becomes row 2.
    move("a.mp4", "b.mp4");
    scanAndRead();
    EXPECT_EQ(clipRows(),
              (std::vector<Clip>{{1, "a.mp4", "a", 0, 0, 0}, {2, "b.mp4", "b", 1, 0, 0}}));
}

TEST_F(ClipIdentityTest, FingerprintsOfAnOlderBuildGainTheirNanoseconds) {
    put("a.mp4", bytesOf(1));
    put("b.mp4", bytesOf(2));
    // The table as an older build made it: no nanoseconds.
    ASSERT_FALSE(library_->exec(
        "CREATE TABLE clip_fingerprints (video_id INTEGER PRIMARY KEY, file_size INTEGER NOT NULL, "
        "modified_at INTEGER NOT NULL, edge_hash TEXT NOT NULL)"));
    // The scan has to add the missing modified_ns column to the existing table; the queries below
    // fail without it.
    scanAndRead();
    rate("a.mp4", 4);
    int64_t withNanoseconds = -1;
    // modified_ns holds the whole time in nanoseconds, not just the part below a second. The files
    // were put with no such part, so the product matches exactly.
    ASSERT_FALSE(library_->query(
        "SELECT COUNT(*) FROM clip_fingerprints WHERE modified_ns = 1700000000 * 1000000000", {},
        [&](const Statement& row) -> Error {
            withNanoseconds = row.columnInt(0);
            return std::nullopt;
        }));
    EXPECT_EQ(withNanoseconds, 2);
    // An older build rewrote a's fingerprint and left its nanoseconds behind:
    // they no longer agree with the seconds and count as unknown.
    ASSERT_FALSE(library_->exec(
        "UPDATE clip_fingerprints SET modified_at = 1700000050, modified_ns = 5 WHERE video_id = 1"));
    // Gives the file the seconds now in its fingerprint. The 5 ns left there belong to second 0,
    // not 1700000050, so the match must rest on the seconds, and the renamed file keeps row 1 with
    // its rating of 4.
    put("a.mp4", bytesOf(1), 1700000050);
    move("a.mp4", "renamed.mp4");
    scanAndRead();
    EXPECT_EQ(clipRows(), (std::vector<Clip>{{1, "renamed.mp4", "renamed", 1, 4, 1},
                                             {2, "b.mp4", "b", 1, 0, 0}}));
}

TEST_F(ClipIdentityTest, SizeAndLengthGoOnRecord) {
    struct Format {
        const char* file;
        const char* codec;
    };
    const std::vector<Format> formats = {{"h264.mp4", "libx264 -pix_fmt yuv420p"},
                                         {"vp9.webm", "libvpx-vp9 -deadline realtime"},
                                         {"h264.mkv", "libx264 -pix_fmt yuv420p"},
                                         {"part2.avi", "mpeg4"}};
    for (const Format& format : formats) {
        // Needs an ffmpeg on the path with these encoders. It picks the container from the file's
        // extension and writes 3 seconds at 10 frames a second.
        const std::string command =
            "ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=3:size=64x48:rate=10 -c:v " +
            std::string(format.codec) + " " + at(format.file);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    put("broken.mp4", bytesOf(3, 5000));
    scanAndRead();
    const auto facts = sizesAndLengths();
    for (const Format& format : formats) {
        SCOPED_TRACE(format.file);
        EXPECT_EQ(facts.at(format.file).first,
                  static_cast<int64_t>(fs::file_size(at(format.file))));
        // Lengths are recorded in whole seconds.
        EXPECT_EQ(facts.at(format.file).second, 3);
    }
    // No length in a file that is no clip: its size alone.
    EXPECT_EQ(facts.at("broken.mp4"), std::make_pair(int64_t{5000}, int64_t{-1}));
}

}  // namespace
}  // namespace tessel
