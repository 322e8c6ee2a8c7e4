// Clips whose files hold the same bytes are found in groups; equal sizes
// alone never make a group, a changed file drops out, and a file that cannot
// be read is left out and named.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "media/duplicates/duplicate_search.h"
#include "media/scanning/clip_facts.h"
#include "media/scanning/scanner.h"
#include "store/library.h"
#include "tests/media/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;
using Groups = std::set<std::set<std::string>>;
namespace fs = std::filesystem;

std::string bytesOf(unsigned seed, size_t size) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// The same bytes with one changed at `offset`.
std::string changedAt(std::string bytes, size_t offset) {
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5a);
    return bytes;
}

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

class DuplicateSearchTest : public ::testing::TestWithParam<bool> {
  public:
    void SetUp() override {
        library_ = std::make_unique<Library>(temp_ / "tessel.db");
        ASSERT_FALSE(createTables(*library_));
        fs::create_directory(clips());
    }

    std::string clips() const { return temp_ / "clips"; }
    std::string at(const std::string& name) const { return clips() + "/" + name; }

    void put(const std::string& name, const std::string& bytes, time_t modified = 1700000000) {
        testing::writeFile(at(name), bytes);
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, at(name).c_str(), times, 0), 0);
    }

    // A scan; with the parameter set, the pass that takes the fingerprints
    // follows, as it does in the program.
    void scan() {
        File out(std::tmpfile(), &std::fclose);
        scanFolder(clips(), *library_, out.get());
        if (GetParam()) recordClipFacts(clips(), *library_);
    }

    std::string pathOf(int64_t id) {
        std::string path;
        EXPECT_FALSE(library_->query("SELECT file_path FROM videos WHERE id = ?", {id},
                                     [&](const Statement& row) -> Error {
                                         path = row.columnText(0);
                                         return std::nullopt;
                                     }));
        return path;
    }

    Groups namedGroups(const DuplicateSearchResult& result) {
        Groups groups;
        for (const auto& ids : result.groups) {
            std::set<std::string> paths;
            for (int64_t id : ids) paths.insert(pathOf(id));
            groups.insert(paths);
        }
        return groups;
    }

    Groups search(std::string* printed = nullptr) {
        File out(std::tmpfile(), &std::fclose);
        auto result = findDuplicateClips(clips(), *library_, out.get());
        EXPECT_FALSE(result.error) << *result.error;
        if (printed) *printed = testing::readAll(out.get());
        return namedGroups(result.value);
    }

    int64_t storedHashes() {
        int64_t count = -1;
        EXPECT_FALSE(library_->query("SELECT COUNT(*) FROM clip_content_hashes", {},
                                     [&](const Statement& row) -> Error {
                                         count = row.columnInt(0);
                                         return std::nullopt;
                                     }));
        return count;
    }

    TempDir temp_;
    std::unique_ptr<Library> library_;
};

TEST_P(DuplicateSearchTest, OnlyIdenticalContentMakesAGroup) {
    const std::string big = bytesOf(1, 300 * 1024);  // larger than its two hashed ends
    const std::string small = bytesOf(2, 20 * 1024);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> files = {
        {"a.mp4", big},
        {"copies/a copy.mp4", big},
        {"deep/er/a.MKV", big},
        {"middle differs.mp4", changedAt(big, 150 * 1024)},
        {"start differs.mp4", changedAt(big, 10)},
        {"end differs.webm", changedAt(big, big.size() - 1)},
        {"small.avi", small},
        {"small again.mp4", small},
        {"small differs.mp4", changedAt(small, 10 * 1024)},
        {"alone.mp4", bytesOf(3, 50 * 1024)},
        {"not a clip.txt", big},
    };
    for (const Case& file : files) put(file.name, file.bytes);
    scan();

    const Groups expected = {{"a.mp4", "copies/a copy.mp4", "deep/er/a.MKV"},
                             {"small again.mp4", "small.avi"}};
    EXPECT_EQ(search(), expected);
    // Only files still tied after their ends (or small enough to be read
    // whole at once) were hashed whole: the three copies, the one that
    // differs in its middle, and the three small ones.
    EXPECT_EQ(storedHashes(), 7);
    // A second search trusts what it stored and finds the same.
    EXPECT_EQ(search(), expected);
}

TEST_P(DuplicateSearchTest, AChangedFileDropsOutAndANewCopyJoins) {
    const std::string bytes = bytesOf(4, 200 * 1024);
    put("one.mp4", bytes);
    put("two.mp4", bytes);
    put("three.mp4", bytes);
    scan();
    EXPECT_EQ(search(), (Groups{{"one.mp4", "three.mp4", "two.mp4"}}));

    // The same size and a later time: the hash on record no longer counts.
    put("two.mp4", changedAt(bytes, 100 * 1024), 1700000100);
    put("four.mp4", bytes);
    scan();
    EXPECT_EQ(search(), (Groups{{"four.mp4", "one.mp4", "three.mp4"}}));

    // Changed to another size, it is no candidate at all.
    put("one.mp4", bytes + "x", 1700000200);
    scan();
    EXPECT_EQ(search(), (Groups{{"four.mp4", "three.mp4"}}));

    // Trashed (no longer playable), it is left out.
    ASSERT_FALSE(library_->exec("UPDATE videos SET can_play = 0 WHERE file_path = 'four.mp4'"));
    EXPECT_EQ(search(), Groups{});
}

TEST_P(DuplicateSearchTest, ALinkIsNeverADuplicateOfItsOwnTarget) {
    const std::string bytes = bytesOf(6, 200 * 1024);
    put("real.mp4", bytes);
    fs::create_symlink("real.mp4", at("link to real.mp4"));
    fs::create_hard_link(at("real.mp4"), at("hard link.mp4"));
    put("lonely.mp4", bytesOf(7, 200 * 1024));
    fs::create_symlink("lonely.mp4", at("link to lonely.mp4"));
    scan();
    EXPECT_EQ(search(), Groups{});

    // A true copy makes a group with one name of the file, never the link.
    put("copy.mp4", bytes);
    scan();
    const Groups found = search();
    EXPECT_TRUE(found == (Groups{{"copy.mp4", "real.mp4"}}) ||
                found == (Groups{{"copy.mp4", "hard link.mp4"}}))
        << ::testing::PrintToString(found);
}

// Runs the search as the unprivileged user "nobody" in a forked child, so
// that the file's permissions apply; answers what it printed.
std::string searchAsNobody(const std::string& folder, const std::string& databasePath) {
    File out(std::tmpfile(), &std::fclose);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0) {
            _exit(3);
        }
        Library library(databasePath);
        auto result = findDuplicateClips(folder, library, out.get());
        if (result.error) _exit(4);
        std::fprintf(out.get(), "groups %zu of %zu, unreadable %zu\n", result.value.groups.size(),
                     result.value.groups.empty() ? size_t{0} : result.value.groups[0].size(),
                     result.value.unreadable.size());
        std::fflush(out.get());
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return testing::readAll(out.get());
}

TEST_P(DuplicateSearchTest, AFileThatCannotBeReadIsLeftOutAndNamed) {
    const std::string bytes = bytesOf(5, 300 * 1024);
    for (const char* name : {"a.mp4", "b.mp4", "locked.mp4", "gone.mp4"}) put(name, bytes);
    scan();
    ASSERT_EQ(chmod(at("locked.mp4").c_str(), 0600), 0);  // root's own: nobody cannot read it
    fs::remove(at("gone.mp4"));                            // went after the scan
    for (const std::string& path : {clips(), temp_ / "tessel.db"}) chmod(path.c_str(), 0777);

    const std::string printed = searchAsNobody(clips(), temp_ / "tessel.db");
    EXPECT_NE(printed.find("Cannot read clip file gone.mp4 to compare it: No such file or directory\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Cannot read clip file locked.mp4 to compare it: "), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("groups 1 of 2, unreadable 2\n"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutFingerprints, DuplicateSearchTest, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? "Fingerprinted" : "NotYetFingerprinted";
                         });

}  // namespace
}  // namespace tessel
