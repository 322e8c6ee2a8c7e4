#include "media/scanner.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/media/temp_dir.h"

namespace tessel {
namespace {

using testing::readAll;
using testing::TempDir;
using testing::writeFile;

struct Row {
    int64_t id;
    std::string filePath;
    std::string title;
    int64_t canPlay;
    int64_t rating;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& row) {
    return os << "{" << row.id << ", " << row.filePath << ", " << row.title << ", " << row.canPlay
              << ", " << row.rating << "}";
}

class ScannerTest : public ::testing::Test {
protected:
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

    std::vector<Row> rows() {
        std::vector<Row> result;
        EXPECT_FALSE(library_->query(
            "SELECT id, file_path, title, can_play, quality_score FROM videos ORDER BY id", {},
            [&](const Statement& row) -> Error {
                result.push_back({row.columnInt(0), row.columnText(1), row.columnText(2),
                                  row.columnInt(3), row.columnInt(4)});
                EXPECT_FALSE(row.isNull(2)) << "title must be text, never NULL";
                return std::nullopt;
            }));
        return result;
    }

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
    const std::vector<std::string> files = {
        "Clip.MP4",      "a.b.mkv",      "x.WebM",  ".mp4",          "clip.mp4.txt",
        "clip.mpeg",     "mp4",          "notes",   "old.mp4/inner.avi", ".hidden/h.mp4",
        "back\\slash.mp4", "bad\xff.mp4", "k.M\u212AV" /* Kelvin sign lower-cases to k */,
        "Dance.Final.MP4",
    };
    for (const auto& file : files) writeFile(clips() + "/" + file, "data");
    std::filesystem::create_symlink("/nonexistent/target", clips() + "/link.mp4");
    std::filesystem::create_directory_symlink(clips() + "/old.mp4", clips() + "/linkdir");

    // The setting is printed as stored and cleaned for the walk.
    setFolder(clips() + "//./");
    EXPECT_EQ(scan(), "Scanning video directory: " + clips() + "//./\n");

    const std::vector<Row> expected = {
        {1, ".hidden/h.mp4", "h", 1, 0},
        {2, ".mp4", "", 1, 0},
        {3, "Clip.MP4", "Clip", 1, 0},
        {4, "Dance.Final.MP4", "Dance.Final", 1, 0},
        {5, "a.b.mkv", "a.b", 1, 0},
        {6, "back/slash.mp4", "back\\slash", 1, 0},
        {7, "bad\xff.mp4", "bad\xff", 1, 0},
        {8, "k.M\u212AV", "k", 1, 0},
        {9, "link.mp4", "link", 1, 0},
        {10, "old.mp4/inner.avi", "inner", 1, 0},
        {11, "x.WebM", "x", 1, 0},
    };
    EXPECT_EQ(rows(), expected);

    // A second scan over the same folder adds nothing and changes nothing.
    EXPECT_EQ(scan(), "Scanning video directory: " + clips() + "//./\n");
    EXPECT_EQ(rows(), expected);
}

TEST_F(ScannerTest, EmptyFolderSettingTouchesNothing) {
    writeFile(clips() + "/a.mp4", "data");
    setFolder(clips());
    scan();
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
    const Case cases[] = {
        {temp_ / "missing",
         "Scanning video directory: " + (temp_ / "missing") +
             "\nError scanning video directory: lstat " + (temp_ / "missing") +
             ": No such file or directory\n"},
        // A link is never followed, not even as the root.
        {temp_ / "link-to-clips", "Scanning video directory: " + (temp_ / "link-to-clips") + "\n"},
    };
    for (const auto& c : cases) {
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
    ASSERT_FALSE(library_->exec("INSERT INTO video_tags (video_id, tag_id) VALUES (2, 1)"));

    std::filesystem::remove(clips() + "/gone.mp4");
    scan();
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
    std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0) {
            _exit(3);
        }
        Library library(databasePath);
        scanFolder(config, library, out.get());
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
    for (const auto* path : {"clips", "clips/d", "tessel.db"}) chmod((temp_ / path).c_str(), 0777);
    chmod((clips() + "/b").c_str(), 0700);  // owned by root: nobody cannot list it

    writeFile(clips() + "/0new.mp4", "data");
    writeFile(clips() + "/z-after.mp4", "data");
    EXPECT_EQ(scanAsNobody(config_, temp_ / "tessel.db"),
              "Scanning video directory: " + clips() + "\nError scanning video directory: open " +
                  clips() + "/b: Permission denied\n");
    EXPECT_EQ(canPlayByPath(), (std::map<std::string, int64_t>{{"0new.mp4", 1},
                                                               {"a.mp4", 1},
                                                               {"b/inside.mp4", 0},
                                                               {"c.mp4", 0},
                                                               {"d/e.mkv", 0}}));
}

}  // namespace
}  // namespace tessel
