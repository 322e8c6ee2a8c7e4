/*
 * Checks the settings operations from two sides: what the page is answered and what is left in the
 * settings file. Accepted values are read back through a Config loaded afresh or from the file's
 * text, while a refused value must leave that text unchanged. The counters serversStarted and
 * scansStarted, raised by the tasks the fixture hands to the service, show which saves set off
 * work. The last test goes around the bridge: it forks, gives up root and calls the service
 * directly, so that writing the file really fails.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

class SettingsOperations : public ServiceTest {};

TEST_F(SettingsOperations, ServerPortBounds) {
    struct Case {
        json port;
        bool accepted;
    };
    // 0 and 65536 lie just outside the range, 1 and 65535 just inside it. The three refused ports
    // come first and must leave the server count at 0; the accepted ones then raise it to 3.
    const Case cases[] = {{0, false}, {-1, false},   {65536, false},
                          {1, true},  {65535, true}, {8080, true}};
    int expectedServers = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.dump());
        const std::string before = readFile(settingsPath());
        Reply reply = call("SetServerPort", json::array({c.port}));
        if (c.accepted) {
            EXPECT_EQ(reply.error, std::nullopt);
            ++expectedServers;
            EXPECT_EQ(ok("CheckServerPort"), c.port);
            // A second Config sees only what reached the disk, not what the running service holds
            // in memory.
            Config reread;
            reread.load(settingsPath());
            EXPECT_EQ(reread.serverPort(), c.port.get<long long>());
        } else {
            EXPECT_EQ(reply.error, "invalid port: must be between 1 and 65535");
            EXPECT_EQ(readFile(settingsPath()), before);
        }
        // Success and refusal both send null as the result; only the error tells them apart.
        EXPECT_TRUE(reply.result.is_null());
        EXPECT_EQ(serversStarted, expectedServers);
    }
}

TEST_F(SettingsOperations, LanguagesMatchByteForByte) {
    struct Case {
        std::string language;
        bool accepted;
    };
    // Nothing is folded or trimmed: "EN" and "zh-cn" fail on case alone, "ko " on its trailing
    // space.
    const Case cases[] = {{"en", true}, {"fr", false},  {"EN", false}, {"zh-cn", false},
                          {"", false},  {"ko ", false}, {"ja", true},  {"zh-TW", true},
                          {"ko", true}, {"zh-CN", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const std::string before = readFile(settingsPath());
        // Because "en" is accepted first, the refused rows after it must leave "en" in place. A
        // refusal that reset the language to the default zh-CN would be caught.
        const json previous = ok("CheckLanguage");
        Reply reply = call("SetLanguage", json::array({c.language}));
        if (c.accepted) {
            EXPECT_EQ(reply.error, std::nullopt);
            EXPECT_EQ(ok("CheckLanguage"), c.language);
            EXPECT_NE(readFile(settingsPath()).find("language: " + c.language + "\n"),
                      std::string::npos);
        } else {
            EXPECT_EQ(reply.error, "unsupported language: " + c.language);
            EXPECT_EQ(ok("CheckLanguage"), previous);
            EXPECT_EQ(readFile(settingsPath()), before);
        }
    }
}

TEST_F(SettingsOperations, CheckOperationsReadTheFile) {
    struct Case {
        std::string file;
        json port;
        json language;
        json videoPath;
    };
    // A bad value is replaced only in the answer for its own setting: port 70000 reads as 19790
    // while the language and path beside it are still used. An empty language counts as none and
    // gives zh-CN.
    const Case cases[] = {
        {"language: en\nserver:\n    port: 70000\nvideopath:\n    path: /clips\n", 19790, "en",
         "/clips"},
        {"server:\n    port: 0\n", 19790, "zh-CN", ""},
        {"language: \"\"\nserver:\n    port: 8080\n", 8080, "zh-CN", ""},
        {"language: ko\nserver:\n    port: -5\n", 19790, "ko", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        start(c.file);
        EXPECT_EQ(ok("CheckServerPort"), c.port);
        EXPECT_EQ(ok("CheckLanguage"), c.language);
        EXPECT_EQ(ok("CheckVideoPath"), c.videoPath);
    }
}

TEST_F(SettingsOperations, SavedFolderStartsOneScanEach) {
    // The folder is not checked for existence, and saving an empty one starts a scan as well.
    const std::string folders[] = {"/no/such/folder", "", "relative/and spaced ünïcode"};
    int scans = 0;
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(ok("SaveAppVideoPath", json::array({folder})).is_null());
        // This relies on the scan task being called before the answer is sent; otherwise the count
        // could lag behind.
        EXPECT_EQ(scansStarted, ++scans);
        EXPECT_EQ(ok("CheckVideoPath"), folder);
        Config reread;
        reread.load(settingsPath());
        EXPECT_EQ(reread.videoPath(), folder);
    }
    EXPECT_EQ(serversStarted, 0);
}

TEST_F(SettingsOperations, DesktopAnswersPassThrough) {
    windows.chosenFolder = "/home/ann/Videos";
    EXPECT_EQ(ok("SelectDirectory"), "/home/ann/Videos");
    // An empty choice is passed on as an empty string, not turned into an error.
    windows.chosenFolder = "";
    EXPECT_EQ(ok("SelectDirectory"), "");
    EXPECT_EQ(ok("ToggleFullscreen"), true);
    EXPECT_EQ(ok("ToggleFullscreen"), false);
    EXPECT_EQ(ok("CheckVideoPath"), "");  // choosing stores nothing
}

// A settings file that cannot be written: the error comes back and no task
// starts. Runs in a child that has given up root, since root writes anyway.
TEST_F(SettingsOperations, UnwritableSettingsFileIsReportedAndStartsNothing) {
    // The settings file is replaced through its folder: closed to "nobody".
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // From here on call() and ok() can't be used, so the child talks to the service directly.
    dispatcher.reset();  // no worker threads across fork
    pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        // Without the right to switch, the child ends with code 10 and the test fails.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(10);
        int failures = 0;
        // A returned value is an error message, so each of these lines adds one when the write
        // unexpectedly succeeds.
        failures += !service->SetServerPort(8080).has_value();
        failures += !service->SaveAppVideoPath("/clips").has_value();
        failures += !service->SetLanguage("en").has_value();
        // A language that is not supported is refused before any write is tried, so its own
        // message comes back here too. The child then reports through its exit code, because its
        // counters and test results are copies the parent never sees: two unexpected successes
        // give 22, and a started task alone gives 20.
        failures +=
            service->SetLanguage("xx") != std::optional<std::string>("unsupported language: xx");
        ::_exit(failures == 0 && serversStarted == 0 && scansStarted == 0 ? 0 : 20 + failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Config reread;
    reread.load(settingsPath());
    EXPECT_EQ(reread.serverPort(), 19790);
    EXPECT_EQ(reread.videoPath(), "");
}

}  // namespace
}  // namespace tessel::testing
