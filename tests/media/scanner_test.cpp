/*
 * Runs the folder scanner on real files and a SQLite library in a temporary directory, and checks
 * both the text it prints and the rows it leaves. A test lays out files, stores the folder with
 * setFolder(), calls scan() and compares the result with rows() or canPlayByPath(). The folder has
 * to be set first, because scan() reads it from config_. Several tests then change the files and
 * scan again, since a row must outlive its file and keep its id and rating. The later tests bring
 * in forked children, threads and triggers to check lost permissions, refused rows, a killed scan
 * and writers working at the same time.
 */
#include "media/scanning/scanner.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/videos.h"
#include "tests/media/temp_dir.h"

namespace tessel {
namespace {

using testing::readAll;
using testing::TempDir;
using testing::writeFile;

// One videos row as the tests compare it, with rating taken from quality_score. The id takes part
// in the comparison, so an expected list also fixes the order in which clips were inserted.
struct Row {
    int64_t id;
    std::string filePath;
    std::string title;
    int64_t canPlay;
    int64_t rating;
    bool operator==(const Row&) const = default;
};

// GoogleTest prints rows through this when a comparison fails; without it the message would show
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Row& row) {
    return os << "{" << row.id << ", " << row.filePath << ", " << row.title << ", " << row.canPlay
              << ", " << row.rating << "}";
}

class ScannerTest : public ::testing::Test {
protected:
    // RefusedRowInsideABatchLosesNoOtherRow calls this again by hand on a fixture that is already
    // set up, so each step has to succeed when the database, its tables and the clips folder
    // exist.
    void SetUp() override {
        ASSERT_EQ(config_.load(temp_ / "config.yaml").failure, Config::LoadFailure::None);
        library_ = std::make_unique<Library>(temp_ / "tessel.db");
        ASSERT_FALSE(createTables(*library_));
        std::filesystem::create_directory(clips());
    }

    std::string clips() const { return temp_ / "clips"; }

    void setFolder(const std::string& folder) { ASSERT_FALSE(config_.saveVideoPath(folder)); }

    // Runs one scan and returns what it printed.
    std::string scan() {
        std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        scanFolder(config_, *library_, out.get());
        return readAll(out.get());
    }

    // Ordered by id, so the list shows the order of insertion and not of paths.
    std::vector<Row> rows() {
        std::vector<Row> result;
        EXPECT_FALSE(library_->query(
            "SELECT id, file_path, title, can_play, quality_score FROM videos ORDER BY id", {},
            [&](const Statement& row) -> Error {
                result.push_back({row.columnInt(0), row.columnText(1), row.columnText(2),
                                  row.columnInt(3), row.columnInt(4)});
                // A clip named just ".mp4" has an empty title, which must be stored as empty text.
                EXPECT_FALSE(row.isNull(2)) << "title must be text, never NULL";
                return std::nullopt;
            }));
        return result;
    }

    // Leaves ids and titles out, for tests where only the presence of a clip and its playability
    // matter.
    std::map<std::string, int64_t> canPlayByPath() {
        std::map<std::string, int64_t> result;
        for (const Row& row : rows()) result[row.filePath] = row.canPlay;
        return result;
    }

    TempDir temp_;
    Config config_;
    std::unique_ptr<Library> library_;
};

TEST_F(ScannerTest, FindsClipFilesInWalkOrderWithTheirTitles) {
    // Ten of these fourteen become rows. "clip.mp4.txt", "clip.mpeg", "mp4" and "notes" do not,
    // because only the last ending counts and it needs its dot. "old.mp4" is a folder, so the clip
    // inside it is listed but not the folder itself.
    const std::vector<std::string> files = {
        "Clip.MP4",      "a.b.mkv",      "x.WebM",  ".mp4",          "clip.mp4.txt",
        "clip.mpeg",     "mp4",          "notes",   "old.mp4/inner.avi", ".hidden/h.mp4",
        "back\\slash.mp4", "bad\xff.mp4", "k.M\u212AV" /* Kelvin sign lower-cases to k */,
        "Dance.Final.MP4",
    };
    for (const auto& file : files) writeFile(clips() + "/" + file, "data");
    // A link that leads nowhere is no clip.
    std::filesystem::create_symlink("/nonexistent/target", clips() + "/link.mp4");
    // If the walk followed links to folders, inner.avi would show up a second time as
    // linkdir/inner.avi.
    std::filesystem::create_directory_symlink(clips() + "/old.mp4", clips() + "/linkdir");

    // The setting is printed as stored and cleaned for the walk.
    setFolder(clips() + "//./");
    EXPECT_EQ(scan(), "Scanning video directory: " + clips() + "//./\n");

    // The order is by byte value: the dot sorts before capitals, and capitals before small
    // letters, so "Dance.Final.MP4" precedes "a.b.mkv". Titles lose only the last ending, as
    // "a.b.mkv" gives "a.b". A backslash becomes a slash in the path but stays in the title, and
    // the invalid byte 0xff is kept in both.
    const std::vector<Row> expected = {
        {1, ".hidden/h.mp4", "h", 1, 0},
        {2, ".mp4", "", 1, 0},
        {3, "Clip.MP4", "Clip", 1, 0},
        {4, "Dance.Final.MP4", "Dance.Final", 1, 0},
        {5, "a.b.mkv", "a.b", 1, 0},
        {6, "back/slash.mp4", "back\\slash", 1, 0},
        {7, "bad\xff.mp4", "bad\xff", 1, 0},
        {8, "k.M\u212AV", "k", 1, 0},
        {9, "old.mp4/inner.avi", "inner", 1, 0},
        {10, "x.WebM", "x", 1, 0},
    };
    EXPECT_EQ(rows(), expected);

    // A second scan over the same folder adds nothing and changes nothing.
    EXPECT_EQ(scan(), "Scanning video directory: " + clips() + "//./\n");
    EXPECT_EQ(rows(), expected);
}

TEST_F(ScannerTest, OnlyRegularFilesAreClips) {
    writeFile(clips() + "/real.mp4", "data");
    ASSERT_EQ(mkfifo((clips() + "/fifo.mp4").c_str(), 0644), 0);
    // The target decides whether a link is a clip: /dev/zero is a device, so this one is left out
    // despite its ending.
    std::filesystem::create_symlink("/dev/zero", clips() + "/zero.mp4");
    std::filesystem::create_symlink("/nonexistent/target", clips() + "/dangling.mkv");
    // The relative target resolves inside the clips folder, so this link leads to a regular file
    // and gets a row of its own.
    std::filesystem::create_symlink("real.mp4", clips() + "/to real.mp4");
    setFolder(clips());
    scan();
    EXPECT_EQ(rows(), (std::vector<Row>{{1, "real.mp4", "real", 1, 0}, {2, "to real.mp4", "to real", 1, 0}}));

    // A clip whose file turns into something else is no longer playable.
    std::filesystem::remove(clips() + "/real.mp4");
    // The link "to real.mp4" now leads to the fifo as well, which is why both rows lose can_play.
    ASSERT_EQ(mkfifo((clips() + "/real.mp4").c_str(), 0644), 0);
    scan();
    EXPECT_EQ(rows(), (std::vector<Row>{{1, "real.mp4", "real", 0, 0}, {2, "to real.mp4", "to real", 0, 0}}));
}

TEST_F(ScannerTest, EmptyFolderSettingTouchesNothing) {
    writeFile(clips() + "/a.mp4", "data");
    setFolder(clips());
    scan();
    // 7 serves as a marker: if the next scan wrote the row, updated_at would no longer hold it.
    ASSERT_FALSE(library_->exec("UPDATE videos SET updated_at = 7"));
    setFolder("");
    EXPECT_EQ(scan(), "");
    int64_t updatedAt = 0;
    ASSERT_FALSE(library_->query("SELECT updated_at FROM videos", {}, [&](const Statement& row) {
        updatedAt = row.columnInt(0);
        return Error{};
    }));
    EXPECT_EQ(updatedAt, 7);
}

TEST_F(ScannerTest, MissingOrLinkedFolderMarksEveryClipUnplayable) {
    writeFile(clips() + "/a.mp4", "data");
    writeFile(clips() + "/sub/b.mkv", "data");
    setFolder(clips());
    scan();
    std::filesystem::create_directory_symlink(clips(), temp_ / "link-to-clips");

    struct Case {
        std::string folder;
        std::string printed;
    };
    // In the first case the walk fails at its root and says so; in the second it finds nothing and
    // prints no error. Both must still mark the clips unplayable.
    const Case cases[] = {
        {temp_ / "missing",
         "Scanning video directory: " + (temp_ / "missing") +
             "\nError scanning video directory: lstat " + (temp_ / "missing") +
             ": No such file or directory\n"},
        // A link is never followed, not even as the root.
        {temp_ / "link-to-clips", "Scanning video directory: " + (temp_ / "link-to-clips") + "\n"},
    };
    for (const auto& c : cases) {
        // Makes both clips playable again before each case; otherwise the second case would pass
        // on the zeros left by the first.
        setFolder(clips());
        scan();
        setFolder(c.folder);
        EXPECT_EQ(scan(), c.printed) << c.folder;
        EXPECT_EQ(canPlayByPath(), (std::map<std::string, int64_t>{{"a.mp4", 0}, {"sub/b.mkv", 0}}))
            << c.folder;
    }
}

TEST_F(ScannerTest, ReturningFileIsPlayableAgainWithItsRating) {
    writeFile(clips() + "/keep.mp4", "data");
    writeFile(clips() + "/gone.mp4", "data");
    setFolder(clips());
    scan();
    ASSERT_FALSE(library_->exec("UPDATE videos SET quality_score = 4 WHERE file_path = 'gone.mp4'"));
    ASSERT_FALSE(library_->exec("INSERT INTO tags (name) VALUES ('calm')"));
    // Ids follow the walk, so video 2 is keep.mp4 and the rating above went to video 1, gone.mp4.
    ASSERT_FALSE(library_->exec("INSERT INTO video_tags (video_id, tag_id) VALUES (2, 1)"));

    std::filesystem::remove(clips() + "/gone.mp4");
    scan();
    // The row of the missing file is kept with can_play 0 and not deleted, so id 1 and rating 4
    // are still there when the file returns.
    EXPECT_EQ(rows(), (std::vector<Row>{{1, "gone.mp4", "gone", 0, 4}, {2, "keep.mp4", "keep", 1, 0}}));

    writeFile(clips() + "/gone.mp4", "back");
    scan();
    EXPECT_EQ(rows(), (std::vector<Row>{{1, "gone.mp4", "gone", 1, 4}, {2, "keep.mp4", "keep", 1, 0}}));
    int tagRows = 0;
    ASSERT_FALSE(library_->query("SELECT COUNT(*) FROM video_tags WHERE video_id = 2", {},
                                 [&](const Statement& row) {
                                     tagRows = static_cast<int>(row.columnInt(0));
                                     return Error{};
                                 }));
    EXPECT_EQ(tagRows, 1);
}

// Runs one scan as the unprivileged user "nobody" in a forked child, so that
// permission checks apply.
std::string scanAsNobody(const Config& config, const std::string& databasePath) {
    // Opened before the fork, so parent and child share one open file: the child's output can be
    // read here once it has ended.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
    const pid_t child = fork();
    if (child == 0) {
        // The order matters: groups go first and the user id last, because a process that has
        // given up root may no longer change its groups.
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0) {
            _exit(3);
        }
        // The child opens a connection of its own, since SQLite connections must not be carried
        // across a fork.
        Library library(databasePath);
        scanFolder(config, library, out.get());
        // _exit() does not flush stdio buffers, so without this the printed lines could be lost.
        // It is used because a normal exit would run the parent's cleanup in the child too.
        std::fflush(out.get());
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return readAll(out.get());
}

TEST_F(ScannerTest, UnreadableSubfolderEndsTheWalkAndLaterClipsTurnUnplayable) {
    for (const auto* file : {"a.mp4", "b/inside.mp4", "c.mp4", "d/e.mkv"}) {
        writeFile(clips() + "/" + file, "data");
    }
    setFolder(clips());
    scan();
    // Opens these paths to every user, so that "b" is the folder that stops the walk.
    for (const auto* path : {"clips", "clips/d", "tessel.db"}) chmod((temp_ / path).c_str(), 0777);
    chmod((clips() + "/b").c_str(), 0700);  // owned by root: nobody cannot list it

    writeFile(clips() + "/0new.mp4", "data");
    writeFile(clips() + "/z-after.mp4", "data");
    EXPECT_EQ(scanAsNobody(config_, temp_ / "tessel.db"),
              "Scanning video directory: " + clips() + "\nError scanning video directory: open " +
                  clips() + "/b: Permission denied\n");
    // The walk takes 0new.mp4 and a.mp4 and ends at "b". What comes later counts as not found:
    // c.mp4 and d/e.mkv turn to 0 although their files exist, and z-after.mp4 gets no row at all.
    EXPECT_EQ(canPlayByPath(), (std::map<std::string, int64_t>{{"0new.mp4", 1},
                                                               {"a.mp4", 1},
                                                               {"b/inside.mp4", 0},
                                                               {"c.mp4", 0},
                                                               {"d/e.mkv", 0}}));
}

// Many empty clip files, 1,000 per folder, named so that walk order is
// the order of their numbers.
std::vector<std::string> makeEmptyClips(const std::string& root, int count) {
    std::vector<std::string> paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        char relative[64];
        // Clip 12345 becomes "d012/clip012345.mp4". The zero padding makes byte order equal number
        // order, which holds for counts up to 1,000,000.
        std::snprintf(relative, sizeof relative, "d%03d/clip%06d.mp4", i / 1000, i);
        // Each folder is created just before the first of its thousand clips, at 0, 1000, 2000 and
        // so on.
        if (i % 1000 == 0) {
            std::filesystem::create_directories(
                std::filesystem::path(root + "/" + relative).parent_path());
        }
        std::FILE* file = std::fopen((root + "/" + relative).c_str(), "w");
        if (file) std::fclose(file);
        paths.push_back(relative);
    }
    return paths;
}

// Returns the first column of the last row, so it also serves to read a single value such as a
// rating. Without a row it returns -1, which the waiting loops treat like an empty table.
int64_t countRows(Library& library, const std::string& sql) {
    int64_t count = -1;
    EXPECT_FALSE(library.query(sql, {}, [&](const Statement& row) {
        count = row.columnInt(0);
        return Error{};
    }));
    return count;
}

// SQLite answers with the single row "ok" for a sound database and with one row per problem
// otherwise; these are joined so that a failed comparison shows them all.
std::string integrityCheck(Library& library) {
    std::string result;
    EXPECT_FALSE(library.query("PRAGMA integrity_check", {}, [&](const Statement& row) {
        result += row.columnText(0);
        return Error{};
    }));
    return result;
}

// A trigger refuses one row in the middle of a batch, in each of the ways
// SQLite knows: ABORT undoes the statement, FAIL stops it, ROLLBACK undoes
// the whole transaction. Every other row of the batch is written, and the
// refused one prints its line once.
TEST_F(ScannerTest, RefusedRowInsideABatchLosesNoOtherRow) {
    for (const char* kind : {"ABORT", "FAIL", "ROLLBACK"}) {
        SCOPED_TRACE(kind);
        // Gives each kind of refusal a new library, since the end of the loop body removes the
        // database and the clips.
        SetUp();
        for (const char* file : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"}) {
            writeFile(clips() + "/" + file, "data");
        }
        setFolder(clips());
        ASSERT_FALSE(
            library_->exec(std::string("CREATE TRIGGER refuse_insert BEFORE INSERT ON videos "
                                       "WHEN NEW.file_path = 'c.mp4' BEGIN SELECT RAISE(") +
                           kind + ", 'refused'); END"));
        EXPECT_EQ(scan(), "Scanning video directory: " + clips() +
                              "\nError inserting video c.mp4: refused\n");
        // d.mp4 gets id 3, so the refused c.mp4 uses up no id, not even when ROLLBACK throws away
        // rows already written in the batch.
        EXPECT_EQ(rows(), (std::vector<Row>{{1, "a.mp4", "a", 1, 0},
                                            {2, "b.mp4", "b", 1, 0},
                                            {3, "d.mp4", "d", 1, 0},
                                            {4, "e.mp4", "e", 1, 0}}));

        ASSERT_FALSE(library_->exec("DROP TRIGGER refuse_insert"));
        // Video 2 is b.mp4. The changes to a.mp4 and d.mp4 lie on either side of it, so losing the
        // rows before or after the refusal would show.
        ASSERT_FALSE(library_->exec(std::string("CREATE TRIGGER refuse_update BEFORE UPDATE OF "
                                                "can_play ON videos WHEN NEW.id = 2 BEGIN SELECT "
                                                "RAISE(") +
                                    kind + ", 'refused'); END"));
        for (const char* file : {"a.mp4", "b.mp4", "d.mp4"}) {
            std::filesystem::remove(clips() + "/" + file);
        }
        EXPECT_EQ(scan(), "Scanning video directory: " + clips() +
                              "\nError updating can_play for video 2: refused\n");
        // b.mp4 keeps 1 although its file is gone, because its update was refused. c.mp4 is there
        // now: with the insert trigger dropped, this scan could add it.
        EXPECT_EQ(canPlayByPath(),
                  (std::map<std::string, int64_t>{
                      {"a.mp4", 0}, {"b.mp4", 1}, {"c.mp4", 1}, {"d.mp4", 0}, {"e.mp4", 1}}));

        // The library is closed before its file is deleted, so no open connection is left on a
        // removed database when SetUp() runs again.
        library_.reset();
        std::filesystem::remove_all(temp_.path() + "/clips");
        std::filesystem::remove(temp_ / "tessel.db");
    }
}

// A row whose can_play would not change is left as it is, updated_at
// included; a changed one is written.
TEST_F(ScannerTest, RescanWritesOnlyRowsWhoseCanPlayChanges) {
    writeFile(clips() + "/stays.mp4", "data");
    writeFile(clips() + "/goes.mp4", "data");
    setFolder(clips());
    scan();
    ASSERT_FALSE(library_->exec("UPDATE videos SET updated_at = 7"));
    std::filesystem::remove(clips() + "/goes.mp4");
    scan();
    std::map<std::string, int64_t> updatedAt;
    ASSERT_FALSE(
        library_->query("SELECT file_path, updated_at FROM videos", {}, [&](const Statement& row) {
            updatedAt[row.columnText(0)] = row.columnInt(1);
            return Error{};
        }));
    EXPECT_EQ(updatedAt["stays.mp4"], 7);
    // The scan stamps a changed row with the current time, which is far above the marker 7.
    EXPECT_GT(updatedAt["goes.mp4"], 7);
    EXPECT_EQ(canPlayByPath(), (std::map<std::string, int64_t>{{"goes.mp4", 0}, {"stays.mp4", 1}}));
}

// A scan killed half-way leaves a sound library, and the next scan
// completes it with ids still in walk order.
TEST_F(ScannerTest, KilledScanLeavesASoundLibraryThatTheNextScanCompletes) {
    // Enough clips that the scan should still be running when the parent sees its first rows.
    const std::vector<std::string> paths = makeEmptyClips(clips(), 20000);
    setFolder(clips());
    const pid_t child = fork();
    if (child == 0) {
        Library library(temp_ / "tessel.db");
        std::FILE* quiet = std::fopen("/dev/null", "w");
        scanFolder(config_, library, quiet);
        _exit(0);
    }
    // The parent reads through another connection and sees only committed rows, so leaving this
    // loop means at least one batch is on disk.
    while (countRows(*library_, "SELECT COUNT(*) FROM videos") <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // SIGKILL cannot be caught, so the child closes nothing and any open transaction is left for
    // SQLite to roll back.
    kill(child, SIGKILL);
    int status = 0;
    // Once the child has been reaped its file locks are gone, and the checks below cannot meet a
    // scan that still runs.
    waitpid(child, &status, 0);
    const int64_t before = countRows(*library_, "SELECT COUNT(*) FROM videos");
    // Recorded and not checked, since the number depends on timing.
    RecordProperty("rows_when_killed", std::to_string(before));

    EXPECT_EQ(integrityCheck(*library_), "ok");
    // Only the heading is printed: clips that already have a row are no error for the second scan.
    EXPECT_EQ(scan(), "Scanning video directory: " + clips() + "\n");
    const std::vector<Row> all = rows();
    ASSERT_EQ(all.size(), paths.size());
    for (size_t i = 0; i < all.size(); ++i) {
        // Ids run from 1 without a gap, so the interrupted batch used up none and the second scan
        // went on where the committed rows end.
        ASSERT_EQ(all[i].id, static_cast<int64_t>(i + 1));
        ASSERT_EQ(all[i].filePath, paths[i]);
        ASSERT_EQ(all[i].canPlay, 1);
    }
    EXPECT_EQ(integrityCheck(*library_), "ok");
}

// Two scans of one folder at once: every clip has one row, ids follow the
// walk, every row is playable, and each line printed is a refused duplicate.
TEST_F(ScannerTest, TwoScansAtOnceAgreeOnEveryRow) {
    const std::vector<std::string> paths = makeEmptyClips(clips(), 5000);
    setFolder(clips());
    // Each thread writes its own element, so the texts need no lock; the library is shared by both
    // scans.
    std::string printed[2];
    std::thread other([&] { printed[1] = scan(); });
    printed[0] = scan();
    other.join();
    for (const std::string& text : printed) {
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "Scanning video directory: " + clips());
        while (std::getline(lines, line)) {
            // rfind() with position 0 matches only at the start of the line. The final "d" is the
            // first letter of the folder names, as in "d000/clip000000.mp4".
            EXPECT_EQ(line.rfind("Error inserting video d", 0), 0u) << line;
            EXPECT_NE(line.find("UNIQUE constraint failed: videos.file_path"), std::string::npos)
                << line;
        }
    }
    const std::vector<Row> all = rows();
    ASSERT_EQ(all.size(), paths.size());
    for (size_t i = 1; i < all.size(); ++i) {
        // Strictly rising paths in id order prove two things at once: no clip has two rows, and
        // ids follow the walk.
        ASSERT_LT(all[i - 1].filePath, all[i].filePath);
        ASSERT_EQ(all[i].canPlay, 1);
    }
}

// A rating saved while a scan of 100,000 new clips runs is stored: it takes
// its turn between two batches instead of after the whole scan.
TEST_F(ScannerTest, RatingSavedDuringALongScanIsStored) {
    makeEmptyClips(clips(), 100000);
    setFolder(clips());
    // Written by the scanner thread and read by this one, hence atomic.
    std::atomic<bool> scanning = true;
    std::thread scanner([&] {
        scan();
        scanning = false;
    });
    // Video 1 has to exist before it can be rated, so this waits for the first committed batch.
    while (countRows(*library_, "SELECT COUNT(*) FROM videos") <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(updateVideoQuality(*library_, 1, 5));
    // Read right after the save: if it is still true, the save finished while the scan was
    // running. It is only recorded, because a fast machine may finish the scan first.
    const bool savedDuringScan = scanning;
    const int64_t rowsAtSave = countRows(*library_, "SELECT COUNT(*) FROM videos");
    EXPECT_EQ(countRows(*library_, "SELECT quality_score FROM videos WHERE id = 1"), 5);
    scanner.join();
    RecordProperty("saved_during_scan", savedDuringScan ? "yes" : "no");
    RecordProperty("rows_at_save", std::to_string(rowsAtSave));
    // Checked again after the scan has ended, because its later batches must not overwrite the
    // rating.
    EXPECT_EQ(countRows(*library_, "SELECT quality_score FROM videos WHERE id = 1"), 5);
    EXPECT_EQ(countRows(*library_, "SELECT COUNT(*) FROM videos WHERE can_play = 1"), 100000);
}

}  // namespace
}  // namespace tessel
