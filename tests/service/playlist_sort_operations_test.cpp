// The play list's sort, kept in the settings file, through the bridge as the
// page calls it.
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

class PlaylistSortOperations : public ServiceTest {};

TEST_F(PlaylistSortOperations, LibraryOrderUntilChosenThenKeptThroughOtherSavesAndARestart) {
    // Nothing is saved yet, so this is the default: order of adding, ascending, seed 0.
    EXPECT_EQ(call("GetPlaylistSort").text, R"({"key":"added","descending":false,"seed":0})");
    EXPECT_TRUE(ok("SavePlaylistSort", json::array({"random", true, 123456})).is_null());
    ok("SetLanguage", json::array({"en"}));
    // Saving the language must carry the sort section along, so the whole file is compared.
    EXPECT_EQ(readFile(settingsPath()),
              "language: en\nplaylist_sort:\n    descending: true\n    key: random\n    seed: 123456\n"
              "server:\n    port: 19790\nvideopath:\n    path: \"\"\n");

    start(readFile(settingsPath()));
    EXPECT_EQ(ok("GetPlaylistSort"), json({{"key", "random"}, {"descending", true}, {"seed", 123456}}));
}

TEST_F(PlaylistSortOperations, UnknownKeyOrSeedOutOfRangeIsRefusedAndNothingSaved) {
    // Saves a valid sort first, so that the refused calls below have something they could damage.
    ok("SavePlaylistSort", json::array({"title", false, 0}));
    const std::string before = readFile(settingsPath());
    struct Case {
        json arguments;
        std::string error;
    };
    // The seeds lie one step outside each end of the range 0 to 2147483647. An unknown key is
    // repeated in the error as given, and an empty key counts as unknown.
    for (const Case& c : std::vector<Case>{
             {json::array({"size'; DROP", false, 0}), "unsupported playlist sort: size'; DROP"},
             {json::array({"", false, 0}), "unsupported playlist sort: "},
             {json::array({"random", false, -1}), "sort seed must be between 0 and 2147483647"},
             {json::array({"random", false, 2147483648LL}), "sort seed must be between 0 and 2147483647"},
         }) {
        EXPECT_EQ(call("SavePlaylistSort", c.arguments).error, c.error) << c.arguments.dump();
        EXPECT_EQ(readFile(settingsPath()), before);
    }
    // Text in place of the boolean is refused; the key and seed here are valid, so only the type
    // can be the cause.
    EXPECT_TRUE(call("SavePlaylistSort", json::array({"title", "yes", 0})).error);
}

TEST_F(PlaylistSortOperations, EveryKeyOfTheMenuIsKeptAcrossARestart) {
    // Descending and seed 7 both differ from the defaults, so falling back to them cannot pass,
    // even for the default key "added".
    for (const char* key : {"added", "title", "path", "length", "size", "rating", "plays",
                            "last_played", "file_date", "random"}) {
        EXPECT_TRUE(ok("SavePlaylistSort", json::array({key, true, 7})).is_null()) << key;
        start(readFile(settingsPath()));
        EXPECT_EQ(ok("GetPlaylistSort"), json({{"key", key}, {"descending", true}, {"seed", 7}}));
    }
    // Keys match by exact spelling: last_played is accepted, lastPlayed is not.
    EXPECT_TRUE(call("SavePlaylistSort", json::array({"lastPlayed", false, 0})).error);
}

TEST_F(PlaylistSortOperations, UnusableValuesInTheFileReadAsTheDefaultAndStay) {
    // All three values are unusable: a number for the boolean, an unknown key and a negative seed.
    const std::string file =
        "language: en\nplaylist_sort:\n    descending: 3\n    key: colour\n    seed: -5\n"
        "server:\n    port: 19790\nvideopath:\n    path: \"\"\n";
    start(file);
    EXPECT_EQ(call("GetPlaylistSort").text, R"({"key":"added","descending":false,"seed":0})");
    // Reading falls back in memory only and does not write the defaults over the file.
    EXPECT_EQ(readFile(settingsPath()), file);
}

}  // namespace
}  // namespace tessel::testing
