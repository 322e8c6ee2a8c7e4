/*
 * Turns JSON playback reports into a PlaybackState and checks what is worked out from it: the
 * status text, the idle inhibit, the running position, the track id and the last-played text.
 * Report cases take a fresh valid report, alter it and parse it, so a failure points at the field
 * that was changed. Status cases fill the state by hand and bypass the parser. Time is passed in
 * as time points, so nothing here sleeps.
 */
#include "app/desktop/playback_state.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace tessel {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A valid report of a clip playing at 1.5 s of 3 s. It leaves out canPlay, play_count and
// last_played, and the tests of their defaults depend on that, so add such fields in the test that
// needs them.
json report() {
    return json{{"clip", {{"id", 7}, {"title", "beach"}, {"file_path", "trips/beach.mp4"}}},
                {"playing", true},
                {"position", 1.5},
                {"duration", 3.0},
                {"volume", 0.5},
                {"rate", 1},
                {"canNext", true},
                {"canPrevious", false},
                {"boss", false},
                {"inhibitReason", "Playing a video"}};
}

TEST(PlaybackReport, ReadsEveryField) {
    Result<PlaybackState> state = parsePlaybackReport(report());
    ASSERT_FALSE(state.error) << *state.error;
    ASSERT_TRUE(state.value.clip);
    EXPECT_EQ(state.value.clip->id, 7);
    EXPECT_EQ(state.value.clip->title, "beach");
    EXPECT_EQ(state.value.clip->filePath, "trips/beach.mp4");
    EXPECT_TRUE(state.value.playing);
    EXPECT_DOUBLE_EQ(state.value.position, 1.5);
    EXPECT_EQ(state.value.duration, 3.0);
    EXPECT_DOUBLE_EQ(state.value.volume, 0.5);
    EXPECT_TRUE(state.value.canNext);
    EXPECT_FALSE(state.value.canPrevious);
    EXPECT_EQ(state.value.inhibitReason, "Playing a video");
    // 3.0 s times 1,000,000.
    EXPECT_EQ(lengthMicroseconds(state.value), 3'000'000);
}

// Play plays the clip, or with none chosen the play list's first, as the page says;
// a report that does not say it can play exactly with a clip.
TEST(PlaybackReport, CanPlay) {
    // Each row holds whether there is a clip, what the report says under canPlay (nullopt for no
    // such key) and the expected answer. The last two rows set the two against each other: what is
    // said wins over whether a clip is there.
    const std::vector<std::tuple<bool, std::optional<bool>, bool>> cases = {
        {true, std::nullopt, true},
        {false, std::nullopt, false},
        {false, true, true},
        {true, false, false},
    };
    for (const auto& [withClip, said, canPlay] : cases) {
        json r = report();
        if (!withClip) r["clip"] = nullptr;
        if (said) r["canPlay"] = *said;
        Result<PlaybackState> state = parsePlaybackReport(r);
        ASSERT_FALSE(state.error) << *state.error;
        EXPECT_EQ(state.value.canPlay, canPlay) << "clip " << withClip << ", said " << (said ? (*said ? "true" : "false") : "nothing");
    }
}

// Null is a valid value for both fields, not an error. An unknown duration must also leave the
// length empty, so that it can't be mistaken for a clip of 0 µs.
TEST(PlaybackReport, NoClipAndUnknownDuration) {
    json without = report();
    without["clip"] = nullptr;
    without["duration"] = nullptr;
    Result<PlaybackState> state = parsePlaybackReport(without);
    ASSERT_FALSE(state.error) << *state.error;
    EXPECT_FALSE(state.value.clip);
    EXPECT_FALSE(state.value.duration);
    EXPECT_FALSE(lengthMicroseconds(state.value));
}

// Bad reports fail with a text naming the field and leave nothing half read.
TEST(PlaybackReport, RefusesWhatDoesNotFit) {
    // Each function spoils one thing in a valid report, which it takes by reference so that the
    // first can replace the whole object with an array. The error is compared as a whole, so a
    // change of wording in the parser has to be made here too.
    const std::vector<std::pair<std::function<void(json&)>, std::string>> cases = {
        {[](json& r) { r = json::array(); }, "playback report must be an object"},
        {[](json& r) { r.erase("playing"); }, "playback report: missing playing"},
        {[](json& r) { r["playing"] = "yes"; }, "playback report: playing must be a boolean"},
        {[](json& r) { r["canPlay"] = "yes"; }, "playback report: canPlay must be a boolean"},
        {[](json& r) { r["volume"] = 1.5; }, "playback report: volume out of range"},
        {[](json& r) { r["position"] = -1; }, "playback report: position out of range"},
        {[](json& r) { r["duration"] = "long"; }, "playback report: duration must be a number"},
        {[](json& r) { r["clip"] = 3; }, "clip must be an object or null"},
        {[](json& r) { r["clip"]["id"] = -2; }, "clip.id must be a whole number from 0"},
        {[](json& r) { r["clip"]["id"] = 1.5; }, "clip.id must be a whole number from 0"},
        {[](json& r) { r["clip"].erase("title"); }, "playback report: clip.title must be a string"},
        {[](json& r) { r["inhibitReason"] = 4; },
         "playback report: inhibitReason must be a string"},
    };
    for (const auto& [spoil, expected] : cases) {
        json bad = report();
        spoil(bad);
        Result<PlaybackState> state = parsePlaybackReport(bad);
        ASSERT_TRUE(state.error) << expected;
        EXPECT_EQ(*state.error, expected);
    }
}

// Status, and with it the idle inhibit: held exactly while a clip plays in view.
TEST(PlaybackStatus, FollowsClipPlayingAndBossScreen) {
    struct Case {
        bool clip, playing, boss;
        const char* status;
    };
    // Without a clip the status is Stopped even if playing is set. With one, the boss screen turns
    // Playing into Paused, and a paused clip stays Paused under it.
    const Case cases[] = {
        {false, false, false, "Stopped"}, {false, true, false, "Stopped"},
        {true, false, false, "Paused"},   {true, true, false, "Playing"},
        {true, true, true, "Paused"},     {true, false, true, "Paused"},
    };
    for (const Case& c : cases) {
        PlaybackState state;
        if (c.clip) state.clip = PlaybackState::Clip{1, "a", "a.mp4"};
        state.playing = c.playing;
        state.boss = c.boss;
        EXPECT_STREQ(playbackStatus(state), c.status) << c.clip << c.playing << c.boss;
        // The expected inhibit follows from the expected status, so only the row with a clip,
        // playing and no boss screen wants the screen kept awake.
        EXPECT_EQ(keepsScreenAwake(state), std::string(c.status) == "Playing");
    }
}

TEST(PlaybackPosition, RunsOnWhilePlayingAndStopsAtTheEnd) {
    PlaybackState state = parsePlaybackReport(report()).value;
    const auto reported = std::chrono::steady_clock::now();
    // The position is the reported one plus the time since the report times the rate, cut off at
    // the duration: 1.5 s + 0.5 s = 2.0 s, while 1.5 s + 10 s stops at 3.0 s. At rate 2 the same
    // half second counts double and gives 2.5 s.
    EXPECT_EQ(positionMicroseconds(state, reported, reported), 1'500'000);
    EXPECT_EQ(positionMicroseconds(state, reported, reported + milliseconds(500)), 2'000'000);
    EXPECT_EQ(positionMicroseconds(state, reported, reported + seconds(10)), 3'000'000);
    state.rate = 2;
    EXPECT_EQ(positionMicroseconds(state, reported, reported + milliseconds(500)), 2'500'000);
    state.playing = false;
    EXPECT_EQ(positionMicroseconds(state, reported, reported + seconds(1)), 1'500'000);
    // Playing is set again so that the boss screen alone is what holds the position at 1.5 s.
    state.playing = true;
    state.boss = true;  // paused under the boss screen
    EXPECT_EQ(positionMicroseconds(state, reported, reported + seconds(1)), 1'500'000);
}

TEST(ClipTrackId, IsAnObjectPathNamedByTheClip) {
    EXPECT_EQ(clipTrackId(42), "/io/brindlework/tesselview/clip/42");
}

// How often and when the clip was played, for xesam:useCount and
// xesam:lastUsed; a page that does not say reads as never played.
TEST(PlaybackReport, PlayCountAndLastPlay) {
    json counted = report();
    counted["clip"]["play_count"] = 3;
    counted["clip"]["last_played"] = 1700000000;
    Result<PlaybackState> state = parsePlaybackReport(counted);
    ASSERT_FALSE(state.error) << *state.error;
    EXPECT_EQ(state.value.clip->playCount, 3);
    EXPECT_EQ(state.value.clip->lastPlayed, 1700000000);
    ASSERT_TRUE(lastUsedText(*state.value.clip));
    // Reads the text back instead of comparing it, so any ISO 8601 form of the same instant
    // passes. With no default time zone given, GLib returns null for a text that names none, and
    // the next check fails.
    GDateTime* parsed = g_date_time_new_from_iso8601(lastUsedText(*state.value.clip)->c_str(), nullptr);
    ASSERT_NE(parsed, nullptr) << *lastUsedText(*state.value.clip);
    EXPECT_EQ(g_date_time_to_unix(parsed), 1700000000);
    g_date_time_unref(parsed);

    state = parsePlaybackReport(report());
    ASSERT_FALSE(state.error);
    EXPECT_EQ(state.value.clip->playCount, 0);
    EXPECT_FALSE(lastUsedText(*state.value.clip));

    // Both keys refuse a negative number, a fraction and a number written as text; only a key that
    // is absent falls back to never played.
    for (const char* key : {"play_count", "last_played"}) {
        for (const json& bad : {json(-1), json(2.5), json("3")}) {
            json spoilt = report();
            spoilt["clip"][key] = bad;
            state = parsePlaybackReport(spoilt);
            ASSERT_TRUE(state.error) << key << bad;
            EXPECT_EQ(*state.error, std::string("playback report: clip.") + key +
                                        " must be a whole number from 0");
        }
    }
}

}  // namespace
}  // namespace tessel
