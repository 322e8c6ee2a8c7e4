/*
 * Runs Config against real files in temporary directories, comparing both the values it returns
 * and the exact bytes it leaves on disk. The load tables feed in file texts and check that reading
 * changes nothing, apart from creating a missing file. The save tests call load first, because the
 * save methods take no path of their own, and then compare the file's text or load it into a
 * second Config. The remaining tests cover key order, symbolic links, a write that fails and
 * several threads sharing one Config.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// What load writes when there is no file. The text is compared byte for byte, so the key order,
// the four-space indentation and the quoted empty path all count.
const std::string kDefaultFile =
    "language: zh-CN\n"
    "server:\n"
    "    port: 19790\n"
    "videopath:\n"
    "    path: \"\"\n";

// The values are those the getters must give after defaults are applied, so they can differ from
// what fileText says: port 70000 is expected back as 19790.
struct LoadCase {
    const char* name;
    std::optional<std::string> fileText;  // nullopt: no file at all
    std::string videoPath;
    long long port;
    std::string language;
    std::string fileAfterLoad;  // the file's text right after loading
};

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoad, FillsTheRecordAndLeavesTheFileAsItWas) {
    const LoadCase& c = GetParam();
    TempDir dir;
    const std::string file = dir / "config.yaml";
    // Skipped only for the "missing" row. An empty text still creates a file, and that one must
    // stay empty and not be reported as missing.
    if (c.fileText) writeFile(file, *c.fileText);

    Config config;
    bool missingReported = false;
    auto result = config.load(file, [&] { missingReported = true; });

    ASSERT_EQ(result.failure, Config::LoadFailure::None) << result.error;
    EXPECT_EQ(missingReported, !c.fileText.has_value());
    EXPECT_EQ(config.videoPath(), c.videoPath);
    // Both getters are held to the same number, so for a port out of range serverPort too must
    // give the default, not the value in the file.
    EXPECT_EQ(config.serverPort(), c.port);
    EXPECT_EQ(config.effectivePort(), c.port);
    EXPECT_EQ(config.language(), c.language);
    EXPECT_EQ(readFile(file), c.fileAfterLoad);
}

// Ports 0, -5 and 70000 give the default, while 1 is accepted and a quoted "8080" is converted. A
// language with no value or an empty one gives zh-CN, but an unsupported "fr" is kept, and the
// number 42 becomes the text "42". Keys match whatever their capitals.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoad,
    ::testing::Values(
        LoadCase{"missing", std::nullopt, "", 19790, "zh-CN", kDefaultFile},
        LoadCase{"empty", std::string(""), "", 19790, "zh-CN", ""},
        LoadCase{"chosen", std::string("language: en\nserver:\n    port: 8080\nvideopath:\n    path: /home/ann/Videos\n"),
                 "/home/ann/Videos", 8080, "en",
                 "language: en\nserver:\n    port: 8080\nvideopath:\n    path: /home/ann/Videos\n"},
        LoadCase{"port zero", std::string("server:\n  port: 0\n"), "", 19790, "zh-CN", "server:\n  port: 0\n"},
        LoadCase{"port negative", std::string("server:\n  port: -5\n"), "", 19790, "zh-CN", "server:\n  port: -5\n"},
        LoadCase{"port too big", std::string("server:\n  port: 70000\n"), "", 19790, "zh-CN",
                 "server:\n  port: 70000\n"},
        LoadCase{"port quoted digits", std::string("server:\n  port: \"8080\"\n"), "", 8080, "zh-CN",
                 "server:\n  port: \"8080\"\n"},
        LoadCase{"language without value", std::string("language:\n"), "", 19790, "zh-CN", "language:\n"},
        LoadCase{"language empty text", std::string("language: \"\"\n"), "", 19790, "zh-CN", "language: \"\"\n"},
        LoadCase{"capitalised keys", std::string("Language: ko\nSERVER:\n  Port: 1\n"), "", 1, "ko",
                 "Language: ko\nSERVER:\n  Port: 1\n"},
        LoadCase{"unsupported language kept", std::string("language: fr\n"), "", 19790, "fr", "language: fr\n"},
        LoadCase{"number as language", std::string("language: 42\n"), "", 19790, "42", "language: 42\n"},
        LoadCase{"an alias within the limit", std::string("base: &l en\nlanguage: *l\n"), "", 19790, "en",
                 "base: &l en\nlanguage: *l\n"},
        LoadCase{"non-ASCII path", std::string("videopath:\n    path: /home/ann/视频\n"), "/home/ann/视频", 19790,
                 "zh-CN", "videopath:\n    path: /home/ann/视频\n"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "port too
        // big" becomes port_too_big. Row names must still differ after this replacement, since
        // duplicates are refused.
        std::string name = info.param.name;
        for (char& ch : name) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// Unreadable stands for a text that is refused as a settings document; Undecodable for one that
// parses but holds a value of the wrong kind.
struct FailureCase {
    const char* name;
    std::string fileText;
    Config::LoadFailure failure;
};

class SettingsLoadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SettingsLoadFailure, ReportsAndTouchesNothing) {
    const FailureCase& c = GetParam();
    TempDir dir;
    const std::string file = dir / "config.yaml";
    writeFile(file, c.fileText);
    Config config;
    auto result = config.load(file);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(readFile(file), c.fileText);
}

// A wrong kind of value fails the load, whereas a number out of range does not: "abc" as port is
// Undecodable here, but 70000 loads with the default in the table above. The alias row is
// well-formed YAML and is refused only for its expanded size.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoadFailure,
    ::testing::Values(FailureCase{"invalid_yaml", "language: [zh\n", Config::LoadFailure::Unreadable},
                      FailureCase{"top_level_list", "- a\n- b\n", Config::LoadFailure::Unreadable},
                      // Five levels of ten aliases over a 60-character text:
                      // about 300 bytes that would be 6 MB written out.
                      FailureCase{"aliases_past_the_limit",
                                  "a: &a \"" + std::string(60, 'x') + "\"\n"
                                  "b: &b [*a,*a,*a,*a,*a,*a,*a,*a,*a,*a]\n"
                                  "c: &c [*b,*b,*b,*b,*b,*b,*b,*b,*b,*b]\n"
                                  "d: &d [*c,*c,*c,*c,*c,*c,*c,*c,*c,*c]\n"
                                  "e: &e [*d,*d,*d,*d,*d,*d,*d,*d,*d,*d]\n"
                                  "f: [*e,*e,*e,*e,*e,*e,*e,*e,*e,*e]\n",
                                  Config::LoadFailure::Unreadable},
                      FailureCase{"port_letters", "server:\n  port: abc\n", Config::LoadFailure::Undecodable},
                      FailureCase{"port_mapping", "server:\n  port:\n    a: 1\n", Config::LoadFailure::Undecodable},
                      FailureCase{"server_not_mapping", "server: 5\n", Config::LoadFailure::Undecodable}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts without a file, so load creates the default one and each save then replaces one value.
// The keys come out sorted, not in the order of the calls.
TEST(SettingsSave, WritesTheChosenSettingsAsFiveLines) {
    TempDir dir;
    const std::string file = dir / "config.yaml";
    Config config;
    ASSERT_EQ(config.load(file).failure, Config::LoadFailure::None);
    // An Error converts to true when something went wrong, so EXPECT_FALSE means the save
    // succeeded.
    EXPECT_FALSE(config.saveVideoPath("/home/ann/Videos"));
    EXPECT_FALSE(config.saveServerPort(8080));
    EXPECT_FALSE(config.saveLanguage("en"));
    EXPECT_EQ(readFile(file),
              "language: en\nserver:\n    port: 8080\nvideopath:\n    path: /home/ann/Videos\n");
}

// Defaults in force for the port and the path must not leak into a file that never had them.
TEST(SettingsSave, EmptyFileGainsOnlyTheSavedKey) {
    TempDir dir;
    const std::string file = dir / "config.yaml";
    writeFile(file, "");
    Config config;
    ASSERT_EQ(config.load(file).failure, Config::LoadFailure::None);
    EXPECT_FALSE(config.saveLanguage("ja"));
    EXPECT_EQ(readFile(file), "language: ja\n");
}

// Saving one key rewrites the whole document: keys become lower case at every depth, two-space
// indentation becomes four, and "nothing", which has no value, disappears. Key9 comes before key10
// because digits compare as numbers. List items keep their order, and the 2 stays an unquoted
// number.
TEST(SettingsSave, CarriesUnknownKeysInNaturalOrderAndDropsNulls) {
    TempDir dir;
    const std::string file = dir / "config.yaml";
    writeFile(file,
              "videopath:\n  path: /v\ntheme: dark\nLanguage: en\nserver:\n  port: 8080\n  Extra:\n    Deep: 1\n"
              "key10: a\nkey9: b\nnothing:\nlist:\n  - x\n  - 2\n");
    Config config;
    ASSERT_EQ(config.load(file).failure, Config::LoadFailure::None);
    EXPECT_FALSE(config.saveServerPort(9000));
    EXPECT_EQ(readFile(file),
              "key9: b\n"
              "key10: a\n"
              "language: en\n"
              "list:\n"
              "    -   x\n"
              "    -   2\n"
              "server:\n"
              "    extra:\n"
              "        deep: 1\n"
              "    port: 9000\n"
              "theme: dark\n"
              "videopath:\n"
              "    path: /v\n");
}

// Texts that would read back as something else when written plain.
TEST(SettingsSave, AmbiguousTextsAreQuotedAndReadBackUnchanged) {
    // Each pair is the text saved and the form expected in the file. The last two rows must stay
    // plain, which shows that quotes are added only where needed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"yes", "\"yes\""},   {"No", "\"No\""},     {"ON", "\"ON\""},     {"off", "\"off\""},
        {"y", "\"y\""},       {"N", "\"N\""},       {"true", "\"true\""}, {"False", "\"False\""},
        {"null", "\"null\""}, {"~", "\"~\""},       {"", "\"\""},         {"123", "\"123\""},
        {"-4.5", "\"-4.5\""}, {"0x1F", "\"0x1F\""}, {"1e3", "\"1e3\""},   {".inf", "\".inf\""},
        {"/home/ann/视频", "/home/ann/视频"},       {"plain words", "plain words"},
    };
    for (const auto& [text, written] : cases) {
        TempDir dir;
        const std::string file = dir / "config.yaml";
        writeFile(file, "");
        Config config;
        ASSERT_EQ(config.load(file).failure, Config::LoadFailure::None);
        ASSERT_FALSE(config.saveVideoPath(text));
        EXPECT_EQ(readFile(file), "videopath:\n    path: " + written + "\n") << text;

        // Reading back shows that the quotes are syntax and not part of the value, and that "123"
        // returns as text.
        Config reread;
        ASSERT_EQ(reread.load(file).failure, Config::LoadFailure::None);
        EXPECT_EQ(reread.videoPath(), text);
    }
}

// Only the meaning is pinned here, not the quoting style the writer picks; on failure the file's
// text is printed. An empty text would not fit this list, since an empty language reads back as
// zh-CN.
TEST(SettingsSave, OddTextsSurviveARoundTrip) {
    for (std::string text : {"a: b", "#hash", " lead and trail ", "line\nbreak", "quote \" and \\ slash",
                             "- dash", "[x]", "{y}", "tab\there", "'single'", "@at", "%pct"}) {
        TempDir dir;
        const std::string file = dir / "config.yaml";
        Config config;
        ASSERT_EQ(config.load(file).failure, Config::LoadFailure::None);
        ASSERT_FALSE(config.saveLanguage(text));
        Config reread;
        ASSERT_EQ(reread.load(file).failure, Config::LoadFailure::None) << readFile(file);
        EXPECT_EQ(reread.language(), text) << readFile(file);
    }
}

// The range check belongs to reading: 70000 is above the highest port, 65535, yet it reaches the
// file unchanged, while effectivePort falls back to 19790 at once, without a reload.
TEST(SettingsSave, PortSavedOutOfRangeIsWrittenAsIsAndReadAsDefault) {
    TempDir dir;
    const std::string file = dir / "config.yaml";
    Config config;
    ASSERT_EQ(config.load(file).failure, Config::LoadFailure::None);
    EXPECT_FALSE(config.saveServerPort(70000));
    EXPECT_EQ(config.effectivePort(), 19790);
    EXPECT_NE(readFile(file).find("port: 70000\n"), std::string::npos);
}

// A run of digits is compared as one number: "a2" precedes "a10" because 2 < 10, and "a01"
// precedes "a2" because 1 < 2. In "x9y" and "x10" the numbers decide before the y is reached. A
// prefix sorts before the longer text, and capitals before small letters.
TEST(NaturalKeyOrder, ComparesRunsOfDigitsByValue) {
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"a2", "a10", true},   {"a10", "a2", false}, {"a", "b", true},         {"language", "server", true},
        {"server", "theme", true}, {"theme", "videopath", true}, {"a01", "a2", true},  {"x9y", "x10", true},
        {"abc", "ab", false},  {"", "a", true},      {"B", "a", true},
    };
    for (const auto& [a, b, less] : cases) EXPECT_EQ(naturalKeyLess(a, b), less) << a << " < " << b;
}

// Replacing the file at the link's own path would leave a plain file there and real.yaml with its
// old text, so the save has to work on the link's target.
TEST(SettingsSave, SymbolicLinkKeepsPointingAtTheReplacedFileWithItsMode) {
    TempDir dir;
    const std::string real = dir / "real.yaml";
    const std::string link = dir / "config.yaml";
    writeFile(real, "language: en\n");
    ::chmod(real.c_str(), 0600);
    std::filesystem::create_symlink(real, link);

    Config config;
    ASSERT_EQ(config.load(link).failure, Config::LoadFailure::None);
    ASSERT_FALSE(config.saveLanguage("ko"));

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(real), "language: ko\n");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The mask removes the file type bits from st_mode, leaving the permissions to compare.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // The two entries are real.yaml and the link.
    EXPECT_EQ(entries, 2);
}

// A write that fails half-way (the file size limit stands in for a full
// disk) returns its error and leaves the old file whole.
TEST(SettingsSave, FailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string file = dir / "config.yaml";
    const std::string old = "language: en\nserver:\n    port: 8080\n";
    writeFile(file, old);

    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and the test runner keeps its own.
    pid_t child = ::fork();
    if (child == 0) {
        // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an
        // error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        Config config;
        // Loading comes before the limit is set. Status 2 means the load failed, and 3 that the
        // save reported no error or the record lost the new value. _exit runs no destructors, so
        // the child's copy of dir does nothing to the folder the parent still has to inspect.
        if (config.load(file).failure != Config::LoadFailure::None) ::_exit(2);
        // Sixteen bytes is far below the 4096-character path, so the new text cannot be written in
        // full.
        rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Error err = config.saveVideoPath(std::string(4096, 'x'));
        // The record keeps the new value even though the file was not written.
        bool recordKept = config.videoPath() == std::string(4096, 'x');
        ::_exit(err && recordKept ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status has meaning only if the child ended by itself and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(file), old);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // Only config.yaml may remain: a failed save has to remove its temporary file.
    EXPECT_EQ(entries, 1);
}

// Four threads save and four read through one Config with no lock of their own, so the locking has
// to be inside Config.
TEST(SettingsConcurrency, SavesAndReadersNeverSeeAHalfValue) {
    TempDir dir;
    const std::string file = dir / "config.yaml";
    Config config;
    ASSERT_EQ(config.load(file).failure, Config::LoadFailure::None);

    // Each text repeats a single letter, so a mixture of two saves or a cut-off copy equals
    // neither.
    const std::string longA(300, 'a'), longB(300, 'b');
    std::atomic<bool> torn{false};
    std::atomic<int> failedSaves{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Threads 0 and 2 alternate the two paths. Thread 1 saves ports 1100 to 1149 and
                // thread 3 saves 1300 to 1349, all inside the range the readers accept.
                Error err = (t % 2 == 0) ? config.saveVideoPath(i % 2 ? longA : longB)
                                         : config.saveServerPort(1000 + t * 100 + i);
                if (err) ++failedSaves;
            }
        });
    }
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                std::string path = config.videoPath();
                // An empty path is allowed because a reader may run before the first save; the
                // default port below is allowed for the same reason.
                if (!path.empty() && path != longA && path != longB) torn = true;
                int port = config.effectivePort();
                if (port != 19790 && (port < 1000 || port >= 1500)) torn = true;
            }
        });
    }
    // Joining first makes the checks below see the final state, with no save still under way.
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(failedSaves, 0);

    // The file holds whole values: the last ones saved.
    Config reread;
    ASSERT_EQ(reread.load(file).failure, Config::LoadFailure::None) << readFile(file);
    // File and record must agree on the last value. If saves could reach the disk in another order
    // than they changed the record, an older value would be left in the file.
    EXPECT_EQ(reread.videoPath(), config.videoPath());
    EXPECT_EQ(reread.serverPort(), config.serverPort());
}

}  // namespace
}  // namespace tessel
