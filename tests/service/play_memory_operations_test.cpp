// Where clips were left, how often and when they were played, the filter on
// it and the resume choice: through the bridge as the page calls them, on a
// real library file.
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

class PlayMemoryOperations : public ServiceTest {
  protected:
    // Both clips start unrated by the test, never played and without a position; the creation
    // times 10 and 20 put longClip first.
    void SetUp() override {
        ServiceTest::SetUp();
        longClip = addClip("long.mp4", 10);
        otherClip = addClip("other.mp4", 20);
    }

    // A new run of the program on the same files.
    void restart() {
        // The old library object goes first, so nothing it held in memory can answer after the
        // restart. The settings are handed over as they stand in the file.
        library.reset();
        start(readFile(settingsPath()));
    }

    int64_t longClip = 0;
    int64_t otherClip = 0;
};

TEST_F(PlayMemoryOperations, PositionIsKeptAcrossAnotherClipAndARestartAndEndForgetsIt) {
    // A clip without a saved position answers zeros, not null or an error.
    EXPECT_EQ(call("GetPlayPosition", {longClip}).text, R"({"position":0,"length":0})");
    EXPECT_TRUE(ok("SavePlayPosition", {longClip, 50, 120}).is_null());
    // Saving for a second clip must not replace the position of the first.
    ok("SavePlayPosition", {otherClip, 7, 30});
    EXPECT_EQ(call("GetPlayPosition", {longClip}).text, R"({"position":50,"length":120})");

    restart();
    EXPECT_EQ(call("GetPlayPosition", {longClip}).text, R"({"position":50,"length":120})");
    EXPECT_EQ(call("GetPlayPosition", {otherClip}).text, R"({"position":7,"length":30})");

    ok("SavePlayPosition", {longClip, 0, 120});  // played to its end
    // Only the position returns to 0. The length of 120 stays, unlike for a clip that was never
    // saved.
    EXPECT_EQ(call("GetPlayPosition", {longClip}).text, R"({"position":0,"length":120})");
    // A number given as text and a missing argument are both refused.
    EXPECT_TRUE(call("SavePlayPosition", {longClip, "50", 120}).error);
    EXPECT_TRUE(call("SavePlayPosition", {longClip, 50}).error);
}

TEST_F(PlayMemoryOperations, APlayIsLoggedCountedAndStampsLastPlayed) {
    EXPECT_TRUE(ok("GetPlayMemory").is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos WHERE last_played_time IS NOT NULL"), 0);

    // The start time comes from SQLite's clock in whole seconds. The stamp must fall between it
    // and five seconds later, which leaves room for a slow run.
    const int64_t before = count("SELECT strftime('%s', 'now')");
    EXPECT_TRUE(ok("CountPlay", {longClip, 10}).is_null());
    ok("CountPlay", {longClip, 60});
    // A saved position alone is no play: this clip gets no row in plays and no last_played_time.
    ok("SavePlayPosition", {otherClip, 12, 40});

    EXPECT_EQ(count("SELECT COUNT(*) FROM plays WHERE video_id = ?", {longClip}), 2);
    // The two plays of 10 and 60 seconds are the only rows.
    EXPECT_EQ(count("SELECT SUM(seconds_watched) FROM plays"), 70);
    const int64_t stamped = count("SELECT last_played_time FROM videos WHERE id = ?", {longClip});
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, before + 5);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM videos WHERE id = ? AND last_played_time IS NULL", {otherClip}),
        1);

    // A clip is listed once it has a play or a position. The first entry has plays but no
    // position, the second a position but no plays, and what is lacking reads as 0.
    const json memory = ok("GetPlayMemory");
    ASSERT_EQ(memory.size(), 2u);
    EXPECT_EQ(memory[0], json({{"video_id", longClip},
                               {"position", 0},
                               {"length", 0},
                               {"play_count", 2},
                               {"last_played", stamped}}));
    EXPECT_EQ(memory[1], json({{"video_id", otherClip},
                               {"position", 12},
                               {"length", 40},
                               {"play_count", 0},
                               {"last_played", 0}}));
    // Saving a position keeps the count.
    ok("SavePlayPosition", {longClip, 30, 100});
    EXPECT_EQ(ok("GetPlayMemory")[0].at("play_count"), 2);

    EXPECT_EQ(call("CountPlay", {longClip, -1}).error, "seconds watched must not be negative");
    // The refused call must not have logged a play: the two from above remain.
    EXPECT_EQ(count("SELECT COUNT(*) FROM plays"), 2);
}

TEST_F(PlayMemoryOperations, ClearingForgetsEveryPositionCountAndDateForGood) {
    ok("CountPlay", {longClip, 10});
    ok("SavePlayPosition", {longClip, 50, 120});
    ok("SavePlayPosition", {otherClip, 5, 30});
    EXPECT_TRUE(ok("ClearPlayHistory").is_null());

    // Restarting before the checks shows that the clearing reached the library file.
    restart();
    EXPECT_TRUE(ok("GetPlayMemory").is_null());
    EXPECT_EQ(call("GetPlayPosition", {longClip}).text, R"({"position":0,"length":0})");
    EXPECT_EQ(count("SELECT COUNT(*) FROM plays"), 0);
    // The dates are a column of videos, so clearing has to reset them there as well as empty
    // plays, without deleting the clips.
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos WHERE last_played_time IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos"), 2) << "clips themselves stay";
}

TEST_F(PlayMemoryOperations, PlayedTermsCombineWithTagsAndRatingByAnd) {
    // With the clips from SetUp this gives every mix the cases need: longClip has neither tag nor
    // rating, otherClip only the tag, rated only the rating, and taggedRated both.
    const int64_t rated = addClip("rated.mp4", 30, 1, 4);
    const int64_t taggedRated = addClip("tagged-rated.mp4", 40, 1, 4);
    addClip("gone.mp4", 50, 0, 4);
    ok("AddCategory", {"A"});
    const int64_t category = count("SELECT id FROM categories WHERE name = 'A'");
    ok("AddTagToCategory", {category, "red"});
    const int64_t red = count("SELECT id FROM tags WHERE name = 'red'");
    ok("AddTagToVideo", {otherClip, red});
    ok("AddTagToVideo", {taggedRated, red});
    for (int64_t played : {longClip, taggedRated}) ok("CountPlay", {played, 10});
    // Marks the unplayable clip as played, so it would show up under "played" if that term
    // replaced the can_play check.
    sql("UPDATE videos SET last_played_time = 1 WHERE file_path = 'gone.mp4'");

    const json redTerm = json::array({json{{"category_id", category}, {"tag_ids", {red}}}});
    struct Case {
        const char* name;
        json filters;
        int64_t minRating;
        const char* played;
        std::vector<int64_t> expected;
    };
    // The sets to intersect are: played = longClip, taggedRated; red = otherClip, taggedRated;
    // rating of at least 3 = rated, taggedRated. "Not played" with red therefore leaves otherClip,
    // and "not played" with the rating leaves rated. No clip is rated 5, so the last case is
    // empty.
    const Case cases[] = {
        {"no term", json::array(), 0, "", {longClip, otherClip, rated, taggedRated}},
        {"unknown word adds no term",
         json::array(),
         0,
         "x",
         {longClip, otherClip, rated, taggedRated}},
        {"not played yet", json::array(), 0, "not_played", {otherClip, rated}},
        {"played", json::array(), 0, "played", {longClip, taggedRated}},
        {"not played yet and tag", redTerm, 0, "not_played", {otherClip}},
        {"played and tag", redTerm, 0, "played", {taggedRated}},
        {"not played yet and rating", json::array(), 3, "not_played", {rated}},
        {"played, tag and rating", redTerm, 3, "played", {taggedRated}},
        {"played, rating five", json::array(), 5, "played", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(ok("GetFilteredVideosByPlays", {c.filters, c.minRating, c.played})),
                  c.expected);
    }
    // Compares the raw text, so key order and record order must match the plain list too.
    EXPECT_EQ(call("GetFilteredVideosByPlays", {json::array(), 0, ""}).text,
              call("GetVideoList").text);
    ok("ClearPlayHistory");
    // With the history gone no clip counts as played, and an empty result is null.
    EXPECT_TRUE(ok("GetFilteredVideosByPlays", {json::array(), 0, "played"}).is_null());
}

TEST_F(PlayMemoryOperations, ResumeChoiceIsKeptUnderItsOwnKeyThroughOtherSaves) {
    EXPECT_EQ(ok("CheckResumeClips"), "longer_than_a_minute");
    // Ends on "never" because it differs from the default: a choice lost on restart would
    // otherwise go unnoticed.
    for (const char* choice : {"always", "never", "longer_than_a_minute", "never"})
        EXPECT_TRUE(ok("SetResumeClips", {choice}).is_null()) << choice;
    ok("SavePlayerVolume", {35, false});
    ok("SetLanguage", {"en"});
    // The volume is saved into the same player section as the resume choice, so the whole file is
    // compared to show that neither save drops the other's keys.
    EXPECT_EQ(readFile(settingsPath()),
              "language: en\nplayer:\n    muted: false\n    resume: never\n    volume: 35\n"
              "server:\n    port: 19790\nvideopath:\n    path: \"\"\n");
    restart();
    EXPECT_EQ(ok("CheckResumeClips"), "never");

    const std::string before = readFile(settingsPath());
    EXPECT_EQ(call("SetResumeClips", {"sometimes"}).error, "unsupported resume setting: sometimes");
    // A refused choice leaves the file as it was, byte for byte.
    EXPECT_EQ(readFile(settingsPath()), before);

    // A number and a word in the wrong case are both unusable; the match is exact, and the default
    // is answered instead of an error.
    for (const char* odd : {"player:\n    resume: 3\n", "player:\n    resume: Always\n"}) {
        start(odd);
        EXPECT_EQ(ok("CheckResumeClips"), "longer_than_a_minute") << odd;
    }
}

}  // namespace
}  // namespace tessel::testing
