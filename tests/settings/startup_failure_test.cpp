// Start-up failures as real runs of the program: each ends with one
// date-stamped line on standard error and exit status 1, before any window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::readFile;
using testing::runProcess;
using testing::TempDir;
using testing::writeFile;

// The trailing space is part of the stamp, so the expected lines start directly with their
// message. Only the shape is checked, not whether the numbers form a real date.
const std::string kStamp = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )";

struct StartupCase {
    const char* name;
    // Prepares the config home; returns the file whose bytes must survive.
    std::function<std::string(const std::string& home)> prepare;
    // Needed by the permission cases: root is not held back by mode bits, so those starts would
    // not fail if the tests ran as root.
    bool asNobody;
    std::string relativeXdg;  // when set, XDG_CONFIG_HOME takes this relative value
    std::string expectedLines;  // regular expression over the whole standard error, stamps excluded
};

// Has to match the folder the program uses below its config home, because the cases plant their
// files here before the start.
std::string dataDir(const std::string& home) { return home + "/brindlework/tesselview"; }

// Nine levels of anchors, each a list of ten aliases of the one before:
// about 450 bytes that would expand to a billion values.
std::string aliasBomb() {
    // The first line is a list of one value; the next becomes "a1: &a1 [*a0,*a0,...]" with ten
    // aliases. Each level refers only to the one before it, as YAML needs an anchor to be defined
    // before its alias.
    std::string text = "a0: &a0 [x]\n";
    for (int level = 1; level < 10; ++level) {
        const std::string previous = "*a" + std::to_string(level - 1);
        text += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i) text += (i ? "," : "") + previous;
        text += "]\n";
    }
    return text;
}

class StartupFailure : public ::testing::TestWithParam<StartupCase> {};

// Prepares a config home, runs the real program in it, then checks the exit status, the whole of
// standard error and that the kept file is unchanged.
TEST_P(StartupFailure, EndsWithItsLineAndStatusOne) {
    const StartupCase& c = GetParam();
    TempDir root;
    const std::string home = root / "config";
    std::filesystem::create_directories(home);
    // A case without a prepare function, or one returning an empty path, has nothing to preserve,
    // and the checks at the end are skipped.
    std::string kept = c.prepare ? c.prepare(home) : "";
    std::string keptBytes = kept.empty() ? "" : readFile(kept);

    std::vector<std::string> argv = {TESSELVIEW_PROGRAM};
    if (c.asNobody) argv = testing::asNobody(argv);
    // The relative value takes the place of the prepared folder, so that case never reaches it.
    auto outcome = runProcess(argv, {{"HOME", root.path()},
                                     {"XDG_CONFIG_HOME", c.relativeXdg.empty() ? home : c.relativeXdg},
                                     {"PATH", "/usr/bin:/bin"}});

    EXPECT_EQ(outcome.exitStatus, 1);
    std::string pattern;
    std::istringstream lines(c.expectedLines);
    // Each expected line gets its own stamp and line end, so "UserConfigDir: \nFailed to ..."
    // becomes two stamped lines.
    for (std::string line; std::getline(lines, line);) pattern += kStamp + line + "\n";
    // regex_match has to cover the entire output, so one extra line fails the case. A dot does not
    // match a line break, which keeps each ".+" within its line.
    EXPECT_TRUE(std::regex_match(outcome.standardError, std::regex(pattern))) << outcome.standardError;
    if (!kept.empty()) {
        EXPECT_TRUE(std::filesystem::exists(kept));
        EXPECT_EQ(readFile(kept), keptBytes);
    }
}

// Saves interrupted by a kill leave their temporary files beside
// config.yaml; the next start removes them, and nothing else. (The library
// here is not a database, so the start ends before any window.)
TEST(Startup, RemovesLeftoverSaveFiles) {
    TempDir root;
    const std::string home = root / "config";
    const std::string dir = dataDir(home);
    writeFile(dir + "/config.yaml", "language: en\n");
    writeFile(dir + "/tessel.db", std::string(4096, 'x'));
    struct Leftover {
        const char* name;
        bool old;
        bool removed;
    };
    // Only names with the leading dot and exactly six characters after "config.yaml." count as
    // leftovers. "recent" has six as well, so its age alone saves it; "toolong" has seven, and
    // "config.yaml.a1B2c3" lacks the dot.
    const Leftover files[] = {
        {".config.yaml.a1B2c3", true, true},
        {".config.yaml.ZZZZZZ", true, true},
        {".config.yaml.recent", false, false},  // may be another instance's save under way
        {".config.yaml.toolong", true, false},
        {"config.yaml.a1B2c3", true, false},
        {"notes.txt", true, false},
    };
    for (const auto& file : files) {
        writeFile(dir + "/" + file.name, "partial");
        if (file.old) {
            // Moves the file's time back by an hour; the one not marked old keeps the time of its
            // writing, moments before the start.
            const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
            std::filesystem::last_write_time(dir + "/" + file.name, old);
        }
    }
    auto outcome = runProcess({TESSELVIEW_PROGRAM}, {{"HOME", root.path()},
                                                     {"XDG_CONFIG_HOME", home},
                                                     {"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.standardError;
    for (const auto& file : files) {
        EXPECT_EQ(std::filesystem::exists(dir + "/" + file.name), !file.removed) << file.name;
    }
    EXPECT_EQ(readFile(dir + "/config.yaml"), "language: en\n");
}

// The cases follow the order of the start: finding the folder, reading the settings, decoding
// them, opening the database. When the folder cannot be settled, the UserConfigDir line is still
// printed, with nothing after the colon.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    ::testing::Values(
        StartupCase{"relative_xdg", nullptr, false, "relative/dir",
                    "UserConfigDir: \n"
                    "Failed to get user config dir: path in \\$XDG_CONFIG_HOME is relative"},
        StartupCase{"invalid_yaml",
                    [](const std::string& home) {
                        writeFile(dataDir(home) + "/config.yaml", "language: [zh\n");
                        return dataDir(home) + "/config.yaml";
                    },
                    false, "", "UserConfigDir: .*/brindlework/tesselview\nError reading config file: .+"},
        StartupCase{"aliases_expanding_past_the_limit",
                    [](const std::string& home) {
                        writeFile(dataDir(home) + "/config.yaml", aliasBomb());
                        return dataDir(home) + "/config.yaml";
                    },
                    false, "",
                    "UserConfigDir: .*/brindlework/tesselview\n"
                    "Error reading config file: .*aliases expand the document past 100000 .*"},
        StartupCase{"settings_file_is_a_folder",
                    [](const std::string& home) {
                        // The path returned is itself a folder, so here the check that it still
                        // exists is the one that counts.
                        std::filesystem::create_directories(dataDir(home) + "/config.yaml/kept");
                        return dataDir(home) + "/config.yaml/kept";
                    },
                    false, "",
                    "UserConfigDir: .*/brindlework/tesselview\n"
                    "Error reading config file: read .*/config.yaml: Is a directory"},
        StartupCase{"settings_file_is_a_fifo",
                    [](const std::string& home) {
                        std::filesystem::create_directories(dataDir(home));
                        ::mkfifo((dataDir(home) + "/config.yaml").c_str(), 0644);
                        // Nothing is returned to compare, because opening a FIFO for reading waits
                        // for a writer and would hang the test. The program must likewise
                        // recognise it without waiting.
                        return std::string();
                    },
                    false, "",
                    "UserConfigDir: .*/brindlework/tesselview\n"
                    "Error reading config file: read .*/config.yaml: not a regular file"},
        StartupCase{"port_of_letters",
                    [](const std::string& home) {
                        writeFile(dataDir(home) + "/config.yaml", "server:\n    port: abc\n");
                        return dataDir(home) + "/config.yaml";
                    },
                    false, "", "UserConfigDir: .*/brindlework/tesselview\nUnable to decode into struct, .+"},
        StartupCase{"data_dir_not_creatable", nullptr, true, "",
                    "UserConfigDir: \nFailed to get user config dir: mkdir .*: Permission denied"},
        StartupCase{"settings_file_not_creatable",
                    [](const std::string& home) {
                        // The folders exist and can be entered by others, but only their owner can
                        // write to them. The start therefore gets as far as creating the default
                        // file and fails there.
                        std::filesystem::create_directories(dataDir(home));
                        ::chmod((home + "/brindlework").c_str(), 0755);
                        ::chmod(dataDir(home).c_str(), 0755);
                        ::chmod(home.c_str(), 0755);
                        return std::string();
                    },
                    true, "",
                    "UserConfigDir: .*/brindlework/tesselview\n"
                    "Config file not found, creating a default one...\n"
                    "Failed to create default config: .*Permission denied"},
        StartupCase{"settings_file_unreadable",
                    [](const std::string& home) {
                        writeFile(dataDir(home) + "/config.yaml", "language: en\n");
                        ::chmod((dataDir(home) + "/config.yaml").c_str(), 0600);
                        // Every folder on the way is opened up, so the refusal comes from the
                        // file's own 0600 mode and not from the path leading to it.
                        for (auto dir : {home, home + "/brindlework", dataDir(home)}) ::chmod(dir.c_str(), 0755);
                        return dataDir(home) + "/config.yaml";
                    },
                    true, "", "UserConfigDir: .*/brindlework/tesselview\nError reading config file: .*Permission denied"},
        StartupCase{"database_not_a_database",
                    [](const std::string& home) {
                        // Valid settings let the start get past the config steps and reach the
                        // database.
                        writeFile(dataDir(home) + "/config.yaml", "language: en\n");
                        // A block of x characters lacks the header SQLite looks for. The file must
                        // survive, so the program may not replace it with a new database.
                        writeFile(dataDir(home) + "/tessel.db", std::string(4096, 'x'));
                        return dataDir(home) + "/tessel.db";
                    },
                    false, "",
                    "UserConfigDir: .*/brindlework/tesselview\nError creating videos table: file is not a database"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel
