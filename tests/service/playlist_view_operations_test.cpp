// The playlist's view setting and the clip picture operation, through the
// bridge as the page calls them.
#include <tuple>

#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

class PlaylistViewOperations : public ServiceTest {};

TEST_F(PlaylistViewOperations, ViewIsStoredUnderItsOwnKeyAndSurvivesOtherSaves) {
    EXPECT_EQ(ok("CheckPlaylistView"), "titles");
    // Asking for the view must not write it. The answer "titles" is a default, so a freshly
    // created file still has no playlist_view key after the read.
    EXPECT_EQ(readFile(settingsPath()).find("playlist_view"), std::string::npos)
        << "a new settings file has the five lines only";

    EXPECT_TRUE(ok("SetPlaylistView", json::array({"pictures"})).is_null());
    EXPECT_EQ(ok("CheckPlaylistView"), "pictures");
    ok("SetLanguage", json::array({"en"}));
    ok("SetServerPort", json::array({8080}));
    // The whole text is compared, so this also pins the key order and shows that two later saves
    // of other settings rewrote the file without losing the view.
    EXPECT_EQ(readFile(settingsPath()),
              "language: en\nplaylist_view: pictures\nserver:\n    port: 8080\nvideopath:\n"
              "    path: \"\"\n");

    start(readFile(settingsPath()));  // the next start reads it back
    EXPECT_EQ(ok("CheckPlaylistView"), "pictures");
}

TEST_F(PlaylistViewOperations, OnlyTheTwoViewsAreAccepted) {
    // "Pictures" differs from an accepted value only in case: values are matched exactly, while
    // key names are not, as the last case of the next test shows.
    for (const json& view : {json("Pictures"), json(""), json("grid")}) {
        const std::string before = readFile(settingsPath());
        Reply reply = call("SetPlaylistView", json::array({view}));
        EXPECT_EQ(reply.error, "unsupported playlist view: " + view.get<std::string>());
        EXPECT_EQ(readFile(settingsPath()), before);
    }
    EXPECT_TRUE(call("SetPlaylistView", json::array({1})).error) << "a number is no view";
}

TEST_F(PlaylistViewOperations, OddValuesInTheFileMeanTitlesAndAreKept) {
    const std::vector<std::string> files = {
        "playlist_view: grid\n",
        "playlist_view: 7\n",
        "playlist_view:\n    nested: pictures\n",
        "playlist_view:\n",
    };
    for (const std::string& text : files) {
        start(text);
        EXPECT_EQ(ok("CheckPlaylistView"), "titles") << text;
        // An odd view value must not block saving another setting; ok() fails the test if the save
        // reports an error.
        ok("SetLanguage", json::array({"ja"}));
        EXPECT_NE(readFile(settingsPath()).find("language: ja"), std::string::npos);
    }
    start("Playlist_View: pictures\n");
    EXPECT_EQ(ok("CheckPlaylistView"), "pictures") << "keys match without regard to case";
}

TEST_F(PlaylistViewOperations, PictureOperationAnswersWithItsRecord) {
    // The byte \xff can't occur in UTF-8, so this path can only travel as raw bytes, never as JSON
    // text.
    const int64_t id = addClip("sub/a b\xff.mp4", 1);
    // The fixture fills in only the first two service tasks. With the third one empty, the
    // operation answers with an error instead of calling it.
    Reply unavailable = call("GetVideoPicture", json::array({id, "normal"}));
    EXPECT_EQ(unavailable.error, "clip pictures are not available");

    std::vector<std::tuple<int64_t, std::string, std::string>> asked;
    // The registry is tied to one service object and the dispatcher is built over the registry, so
    // both are rebuilt after the service is replaced. No call may be made in between.
    service = std::make_unique<AppService>(
        *config, *library, windows,
        ServiceTasks{
            {}, {}, [&](int64_t videoId, const std::string& filePath, const std::string& size) {
                // call() waits for the answer before it returns, so the test can read this list
                // afterwards without a lock.
                asked.emplace_back(videoId, filePath, size);
                return Result<ClipPicture>::ok(
                    {videoId, filePath, size, "ready", "http://127.0.0.1:1/thumb/a", 61});
            }});
    registry = ServiceRegistry();
    registerAppService(registry, *service);
    dispatcher = std::make_unique<CallDispatcher>(registry);
    const Reply reply = call("GetVideoPicture", json::array({id, "large"}));
    // Comparing the text pins the field order and shows that the record's file path is left out of
    // the answer.
    EXPECT_EQ(reply.text, "{\"id\":" + std::to_string(id) +
                              ",\"size\":\"large\",\"state\":\"ready\",\"url\":"
                              "\"http://127.0.0.1:1/thumb/a\",\"duration\":61}");
    // No row has this id, yet the task is still asked, with an empty path; it's the task that
    // decides what an unknown clip gets.
    ok("GetVideoPicture", json::array({id + 100, "normal"}));
    EXPECT_TRUE(call("GetVideoPicture", json::array({"sub/a b.mp4", "normal"})).error)
        << "clips are named by id";
    // The raw path, even when it is not UTF-8, reaches the picture maker; an
    // unknown clip comes with no path.
    EXPECT_EQ(asked, (std::vector<std::tuple<int64_t, std::string, std::string>>{
                         {id, "sub/a b\xff.mp4", "large"}, {id + 100, "", "normal"}}));
}

}  // namespace
}  // namespace tessel::testing
