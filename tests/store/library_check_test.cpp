/*
 * Builds a file in a known state, hands its path to checkLibraryFile, and compares the returned
 * kind and detail with what that state should give. A table of cases covers states that lie in the
 * file itself, and also requires its bytes to be the same afterwards. Two further tests cover
 * states that lie outside the bytes: a lock held by a second SQLite connection, and a file mode
 * that refuses the reader, which needs a child process under another user.
 */
#include "store/library_check.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>

#include "store/library.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using Kind = LibraryCondition::Kind;

// A library of `clips` clips with long paths, so that it spans many pages.
void makeLibrary(const std::string& path, int clips) {
    Library library(path);
    // A failed ASSERT returns from this helper only; the calling test goes on with whatever file
    // is there.
    ASSERT_FALSE(createTables(library));
    // One transaction for all rows spares a commit for each insert.
    ASSERT_FALSE(library.transaction([&](Library::Connection& c) -> Error {
        for (int i = 0; i < clips; ++i) {
            if (Error err = c.exec("INSERT INTO videos (file_path, title) VALUES (?, ?)",
                                   {"some/longer/folder/name/clip-" + std::to_string(i) + ".mp4",
                                    "clip " + std::to_string(i)}))
                return err;
        }
        return std::nullopt;
    }));
}

// The fixed seed gives the same damage on every run. Writing starts at half the length and stops
// at the end of the file, so the length never changes: with 100000 bytes and a count of 8192,
// bytes 50000 to 58191 are replaced.
void randomBytesInTheMiddle(const std::string& path, size_t count) {
    std::string bytes = readFile(path);
    std::mt19937 random(41);
    const size_t from = bytes.size() / 2;
    for (size_t i = 0; i < count && from + i < bytes.size(); ++i)
        bytes[from + i] = static_cast<char>(random());
    writeFile(path, bytes);
}

struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    Kind kind;
    const char* detail;  // a part of what is said
};

TEST(LibraryCheck, EachFileIsMetWithWhatItIsAndLeftAsItWas) {
    const std::vector<Case> cases = {
        {"missing", [](const std::string&) {}, Kind::Usable, ""},
        {"empty", [](const std::string& p) { writeFile(p, ""); }, Kind::Usable, ""},
        {"a library", [](const std::string& p) { makeLibrary(p, 400); }, Kind::Usable, ""},
        {"a library without the tables beside the five",
         [](const std::string& p) {
             // Runs only the first entry of tableStatements(); whatever later entries would add is
             // left out.
             Library library(p);
             ASSERT_FALSE(library.exec(tableStatements().front().sql));
         },
         Kind::Usable, ""},
        {"only a table beside the five, the five still to be made",
         [](const std::string& p) {
             Library library(p);
             ASSERT_FALSE(library.exec("CREATE TABLE saved_views (id INTEGER PRIMARY KEY, name TEXT)"));
         },
         Kind::Usable, ""},
        {"cut to half its length",
         [](const std::string& p) {
             makeLibrary(p, 400);
             // The header at the start survives, so the file still passes for SQLite, but its page
             // count and page references now reach past the end.
             std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
         },
         Kind::Unusable, "database disk image is malformed"},
        {"8 KiB of random bytes in its middle",
         [](const std::string& p) {
             makeLibrary(p, 400);
             // Header and length stay intact here, so the damage lies within the pages, which is
             // Damaged and not Unusable.
             randomBytesInTheMiddle(p, 8192);
         },
         Kind::Damaged, "Page"},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         Kind::Unusable, "Is a directory"},
        {"text", [](const std::string& p) { writeFile(p, "clip list\n1 2 3 4 5 6 7 8 9 10\n"); },
         Kind::Unusable, "file is not a database"},
        {"shorter than a header", [](const std::string& p) { writeFile(p, "SQLite"); },
         Kind::Unusable, "file is not a database"},
        {"another program's database",
         [](const std::string& p) {
             Library other(p);
             // Made in the opposite order to the expected detail, which names moz_bookmarks first.
             ASSERT_FALSE(other.exec("CREATE TABLE moz_places (id INTEGER, url TEXT)"));
             ASSERT_FALSE(other.exec("CREATE TABLE moz_bookmarks (id INTEGER)"));
         },
         Kind::Foreign, "moz_bookmarks, moz_places"},
        {"a table named videos of another program",
         [](const std::string& p) {
             // The name matches a library table but there is no file_path column, so a matching
             // name alone must not pass.
             Library other(p);
             ASSERT_FALSE(other.exec("CREATE TABLE videos (id INTEGER, url TEXT)"));
         },
         Kind::Foreign, "videos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so no case sees the file of the one before.
        TempDir dir;
        const std::string path = dir / "tessel.db";
        c.make(path);
        // Noted before the check, so that a file the check itself created would show as a
        // difference.
        const bool isFile = std::filesystem::is_regular_file(path);
        const std::string before = isFile ? readFile(path) : "";
        const LibraryCondition condition = checkLibraryFile(path);
        EXPECT_EQ(static_cast<int>(condition.kind), static_cast<int>(c.kind)) << condition.detail;
        EXPECT_NE(condition.detail.find(c.detail), std::string::npos) << condition.detail;
        // Nothing made, nothing changed.
        EXPECT_EQ(std::filesystem::is_regular_file(path), isFile);
        if (isFile) {
            EXPECT_EQ(readFile(path), before);
        }
    }
}

// Held by another writer at start: not damage; start-up meets the lock as
// it always has.
TEST(LibraryCheck, ALibraryHeldLockedIsNotTakenForDamaged) {
    TempDir dir;
    const std::string path = dir / "tessel.db";
    makeLibrary(path, 400);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const LibraryCondition condition = checkLibraryFile(path);
    EXPECT_EQ(static_cast<int>(condition.kind), static_cast<int>(Kind::Usable)) << condition.detail;
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(holder);
}

// Tests run as root, who reads any file: the check runs as "nobody" in a
// child process, on a library only its owner may read.
TEST(LibraryCheck, AFileThatCannotBeReadIsUnusable) {
    TempDir dir;
    const std::string path = dir / "tessel.db";
    makeLibrary(path, 10);
    // TempDir opens its folder to every user, so the refusal comes from the file's own mode.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The group goes first, since after setuid the process may no longer change it. Leaving by
        // _exit keeps the child from running the parent's clean-up, such as removing the folder.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const LibraryCondition condition = checkLibraryFile(path);
        const std::string said =
            std::to_string(static_cast<int>(condition.kind)) + " " + condition.detail;
        if (::write(pipeEnds[1], said.data(), said.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // Reading ends only once every write end is closed, hence the parent closes its own first.
    std::string said;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) said.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 2 means the user could not be switched, 3 that the answer could not be written.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(said, std::to_string(static_cast<int>(Kind::Unusable)) + " Permission denied");
}

}  // namespace
}  // namespace tessel
