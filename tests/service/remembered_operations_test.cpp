// The player's volume and the program's version, through the bridge as the
// page calls them.
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

class RememberedOperations : public ServiceTest {};

TEST_F(RememberedOperations, VolumeIsFullAndUnmutedUntilSaved) {
    // The text is compared rather than the parsed value, which pins volume before muted;
    // nlohmann's default object would sort them the other way round. Without a player block in the
    // file the answer is 60, unmuted.
    EXPECT_EQ(call("GetPlayerVolume").text, R"({"volume":60,"muted":false})");
    EXPECT_EQ(readFile(settingsPath()).find("player"), std::string::npos)
        << "a new settings file has the five lines only";
}

TEST_F(RememberedOperations, VolumeIsKeptUnderItsOwnKeysThroughOtherSavesAndARestart) {
    EXPECT_TRUE(ok("SavePlayerVolume", json::array({35, true})).is_null());
    ok("SetLanguage", json::array({"ko"}));
    // In the file the keys are sorted, so muted comes before volume here, unlike in the answer to
    // the page.
    EXPECT_EQ(readFile(settingsPath()),
              "language: ko\nplayer:\n    muted: true\n    volume: 35\nserver:\n    port: 19790\n"
              "videopath:\n    path: \"\"\n");

    start(readFile(settingsPath()));
    EXPECT_EQ(call("GetPlayerVolume").text, R"({"volume":35,"muted":true})");
    // Zero is a real volume: it must come back as 0 and not be taken for a missing value, which
    // would read as 60.
    ok("SavePlayerVolume", json::array({0, false}));
    EXPECT_EQ(ok("GetPlayerVolume"), json({{"volume", 0}, {"muted", false}}));
}

TEST_F(RememberedOperations, VolumeOutsideItsRangeIsRefusedAndNothingSaved) {
    // This save puts a valid state in the file first. The refused calls below ask for muted true,
    // so even a save of the mute flag alone would change the text and be noticed.
    ok("SavePlayerVolume", json::array({60, false}));
    const std::string before = readFile(settingsPath());
    for (int volume : {-1, 101, 1000}) {
        Reply reply = call("SavePlayerVolume", json::array({volume, true}));
        EXPECT_EQ(reply.error, "volume must be between 0 and 100") << volume;
        EXPECT_EQ(readFile(settingsPath()), before);
    }
    // A string is not taken for a boolean, and a missing second argument is refused rather than
    // filled in with a default.
    EXPECT_TRUE(call("SavePlayerVolume", json::array({50, "yes"})).error);
    EXPECT_TRUE(call("SavePlayerVolume", json::array({50})).error);
    EXPECT_EQ(readFile(settingsPath()), before);
    ok("SavePlayerVolume", json::array({100, true}));
    EXPECT_EQ(call("GetPlayerVolume").text, R"({"volume":100,"muted":true})");
}

TEST_F(RememberedOperations, OddValuesInTheFileReadAsTheDefaultsAndStayUntilSaved) {
    struct Case {
        const char* file;
        const char* answer;
    };
    // The two values are judged separately: volume -3 with muted true reads as 60 and true. Types
    // are strict as well, so the quoted "40", the fraction 4.5 and the number 1 for muted all give
    // the default. Key names match in any case, as the last row shows.
    const Case cases[] = {
        {"player:\n    volume: 140\n    muted: 1\n", R"({"volume":60,"muted":false})"},
        {"player:\n    volume: -3\n    muted: true\n", R"({"volume":60,"muted":true})"},
        {"player:\n    volume: \"40\"\n    muted: \"true\"\n", R"({"volume":60,"muted":false})"},
        {"player:\n    volume: 4.5\n", R"({"volume":60,"muted":false})"},
        {"player:\n    volume:\n        deep: 1\n", R"({"volume":60,"muted":false})"},
        {"player: loud\n", R"({"volume":60,"muted":false})"},
        {"Player:\n    Volume: 20\n    Muted: true\n", R"({"volume":20,"muted":true})"},
    };
    for (const Case& c : cases) {
        start(c.file);
        EXPECT_EQ(call("GetPlayerVolume").text, c.answer) << c.file;
    }
    // An unusable value stays in the file through other saves.
    start("player:\n    volume: 140\n");
    ok("SetServerPort", json::array({8080}));
    EXPECT_NE(readFile(settingsPath()).find("    volume: 140\n"), std::string::npos);
    // Only a save of the volume itself replaces the unusable number.
    ok("SavePlayerVolume", json::array({10, false}));
    EXPECT_NE(readFile(settingsPath()).find("    volume: 10\n"), std::string::npos);
}

TEST_F(RememberedOperations, VersionIsTheBuildsVersion) {
    const json version = ok("GetAppVersion");
    // This has to stop the test on failure, because get<std::string>() throws when the JSON value
    // is not a string.
    ASSERT_TRUE(version.is_string());
    EXPECT_EQ(version.get<std::string>(), TESSEL_EXPECTED_VERSION);
}

}  // namespace
}  // namespace tessel::testing
