// The walk run ahead on a thread of its own visits exactly what the plain
// walk visits, in the same order and with the same facts, over more entries
// than it keeps ahead, and ends with the same error.
#include "media/scanning/walk_ahead.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/scanning/folder_walk.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;

std::string describe(const WalkEntry& entry) {
    std::string text = entry.relativePath + (entry.isDirectory ? "/" : "");
    if (entry.facts) {
        text += " " + std::to_string(entry.facts->isRegular) + " " +
                std::to_string(entry.facts->size) + " " + std::to_string(entry.facts->modifiedAt);
    }
    return text;
}

struct Walked {
    std::vector<std::string> entries;
    Error error;
};

template <class Walk>
Walked walkWith(Walk walk, const std::string& root) {
    Walked walked;
    const auto isClip = [](const std::string& name) { return name.ends_with(".mp4"); };
    walked.error = walk(
        root, [&](const WalkEntry& entry) { walked.entries.push_back(describe(entry)); }, isClip);
    return walked;
}

// 40 folders of 100 files, clips and others, of sizes of their own.
void makeTree(const TempDir& dir) {
    for (int folder = 0; folder < 40; ++folder) {
        for (int file = 0; file < 100; ++file) {
            const std::string name = "f" + std::to_string(folder) + "/clip " +
                                     std::to_string(file) + (file % 3 == 0 ? ".txt" : ".mp4");
            testing::writeFile(dir / name, std::string(folder + file, 'x'));
        }
    }
}

TEST(WalkAhead, VisitsWhatTheWalkVisitsInItsOrder) {
    TempDir dir;
    makeTree(dir);
    const Walked plain = walkWith(walkFolder, dir.path());
    const Walked ahead = walkWith(walkFolderAhead, dir.path());
    ASSERT_FALSE(plain.error) << *plain.error;
    EXPECT_FALSE(ahead.error);
    EXPECT_EQ(plain.entries.size(), 1u + 40u + 4000u);
    EXPECT_EQ(ahead.entries, plain.entries);
}

// Run as "nobody" (the test reruns itself through setpriv): a folder of the
// tree cannot be listed, and both walks must stop there alike.
TEST(WalkAhead, EndsWithTheWalksErrorAfterTheSameEntries) {
    if (const char* root = std::getenv("TESSEL_WALK_AHEAD_ROOT")) {
        const Walked plain = walkWith(walkFolder, root);
        const Walked ahead = walkWith(walkFolderAhead, root);
        ASSERT_TRUE(plain.error);
        ASSERT_TRUE(ahead.error);
        EXPECT_EQ(*ahead.error, *plain.error);
        EXPECT_GT(plain.entries.size(), 1000u);
        EXPECT_LT(plain.entries.size(), 1u + 40u + 4000u);
        EXPECT_EQ(ahead.entries, plain.entries);
        return;
    }
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run itself as another user";
    TempDir dir;
    makeTree(dir);
    ASSERT_EQ(chmod((dir / "f20").c_str(), 0), 0);
    const auto outcome = testing::runProcess(
        testing::asNobody({std::filesystem::read_symlink("/proc/self/exe").string(),
                           "--gtest_filter=WalkAhead.EndsWithTheWalksErrorAfterTheSameEntries"}),
        {{"TESSEL_WALK_AHEAD_ROOT", dir.path()}});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardOutput << outcome.standardError;
}

}  // namespace
}  // namespace tessel
