/*
 * Turns the page's JSON playback report into a checked PlaybackState and derives from it the
 * status, texts, times and ids that the desktop is told. Parsing is all or nothing: the reader
 * keeps its first error, later reads then do nothing, and the half-filled state is dropped. The
 * derived functions are free of stored state; they work on the state and times passed in, and the
 * status text is the one place that decides whether a clip counts as playing.
 */
#include "app/desktop/playback_state.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/gobject_ptr.h"

namespace tessel {
namespace {

using nlohmann::json;

// Each reader fails with the key's name in the text; the first failure wins.
struct ReportReader {
    const json& report;
    Error error;

    // Returns a pointer into the report, or null for a missing key or after an earlier failure. A
    // key holding JSON null gives a real pointer, so callers that permit null test for it
    // themselves.
    const json* field(const char* key) {
        if (error) return nullptr;
        auto found = report.find(key);
        if (found == report.end()) {
            error = std::string("missing ") + key;
            return nullptr;
        }
        return &*found;
    }

    bool boolean(const char* key) {
        const json* value = field(key);
        if (!value) return false;
        if (!value->is_boolean()) error = std::string(key) + " must be a boolean";
        return !error && value->get<bool>();
    }

    double number(const char* key, double low, double high) {
        const json* value = field(key);
        if (!value) return low;
        // Finiteness is checked first because NaN would pass both range comparisons. The bounds
        // themselves are allowed, and a failed read gives `low`.
        if (!value->is_number() || !std::isfinite(value->get<double>())) {
            error = std::string(key) + " must be a number";
            return low;
        }
        double number = value->get<double>();
        if (number < low || number > high) {
            error = std::string(key) + " out of range";
            return low;
        }
        return number;
    }

    // Reads from the clip object, hence the "clip." prefix in the message; a missing key and a
    // wrong type fail alike.
    std::string text(const json& object, const char* key) {
        if (error) return {};
        auto found = object.find(key);
        if (found == object.end() || !found->is_string()) {
            error = std::string("clip.") + key + " must be a string";
            return {};
        }
        return found->get<std::string>();
    }

    // A whole number from 0 that the report may leave out.
    int64_t optionalCount(const json& object, const char* key) {
        if (error) return 0;
        auto found = object.find(key);
        if (found == object.end()) return 0;
        // Leaving the key out gives 0, but a key that is present with null, a fraction or a
        // negative number fails the report.
        if (!found->is_number_integer() || found->get<int64_t>() < 0) {
            error = std::string("clip.") + key + " must be a whole number from 0";
            return 0;
        }
        return found->get<int64_t>();
    }
};

// In microseconds this is 1e15, well within int64_t, so the conversions below have ample room.
constexpr double kLongest = 1e9;  // seconds; far beyond any clip

}  // namespace

Result<PlaybackState> parsePlaybackReport(const json& report) {
    if (!report.is_object())
        return Result<PlaybackState>::fail("playback report must be an object");
    ReportReader read{report, std::nullopt};
    PlaybackState state;
    if (const json* clip = read.field("clip"); clip && !clip->is_null()) {
        if (!clip->is_object())
            return Result<PlaybackState>::fail("clip must be an object or null");
        auto id = clip->find("id");
        if (id == clip->end() || !id->is_number_integer() || id->get<int64_t>() < 0)
            return Result<PlaybackState>::fail("clip.id must be a whole number from 0");
        // Braced initialisers run left to right, so with several bad fields the error names the
        // first of them in this order.
        state.clip = PlaybackState::Clip{id->get<int64_t>(), read.text(*clip, "title"),
                                         read.text(*clip, "file_path"),
                                         read.optionalCount(*clip, "play_count"),
                                         read.optionalCount(*clip, "last_played")};
    }
    state.playing = read.boolean("playing");
    state.position = read.number("position", 0, kLongest);
    if (const json* duration = read.field("duration"); duration && !duration->is_null())
        state.duration = read.number("duration", 0, kLongest);
    state.volume = read.number("volume", 0, 1);
    state.rate = read.number("rate", 0, 16);
    // The key is looked for first because boolean() would treat its absence as a failure.
    state.canPlay = report.contains("canPlay") ? read.boolean("canPlay") : state.clip.has_value();
    state.canNext = read.boolean("canNext");
    state.canPrevious = read.boolean("canPrevious");
    state.boss = read.boolean("boss");
    if (const json* reason = read.field("inhibitReason")) {
        if (reason->is_string())
            state.inhibitReason = reason->get<std::string>();
        else if (!read.error)
            read.error = "inhibitReason must be a string";
    }
    if (read.error) return Result<PlaybackState>::fail("playback report: " + *read.error);
    return Result<PlaybackState>::ok(std::move(state));
}

// The clip is tested first, so a report that says playing without a clip still reads Stopped.
const char* playbackStatus(const PlaybackState& state) {
    if (!state.clip) return "Stopped";
    if (state.boss || !state.playing) return "Paused";
    return "Playing";
}

bool keepsScreenAwake(const PlaybackState& state) {
    // The view compares the characters; comparing the bare pointers would depend on how literals
    // are stored.
    return std::string_view(playbackStatus(state)) == "Playing";
}

std::optional<std::string> lastUsedText(const PlaybackState::Clip& clip) {
    if (clip.lastPlayed <= 0) return std::nullopt;
    std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> when(
        g_date_time_new_from_unix_local(clip.lastPlayed), &g_date_time_unref);
    // GLib returns null for a time outside the dates it can represent; the text is then omitted.
    if (!when) return std::nullopt;
    GCharPtr text(g_date_time_format_iso8601(when.get()));
    if (!text) return std::nullopt;
    return std::string(text.get());
}

// D-Bus path elements allow letters, digits and underscores but no minus sign, which fits the
// parser's refusal of negative ids.
std::string clipTrackId(int64_t clipId) {
    return "/io/brindlework/tesselview/clip/" + std::to_string(clipId);
}

// Extrapolates from the report: position 58 s, rate 1.5 and 4 s elapsed make 64 s, which a
// duration of 60 s cuts to 60000000 microseconds. When paused, stopped or behind the boss screen,
// the reported position stands still.
int64_t positionMicroseconds(const PlaybackState& state,
                             std::chrono::steady_clock::time_point reportedAt,
                             std::chrono::steady_clock::time_point now) {
    double seconds = state.position;
    if (keepsScreenAwake(state) && now > reportedAt)
        seconds += std::chrono::duration<double>(now - reportedAt).count() * state.rate;
    if (state.duration) seconds = std::min(seconds, *state.duration);
    return static_cast<int64_t>(std::llround(seconds * 1e6));
}

// A duration of 0 counts as unknown, so the length is left out and seeking is not offered.
std::optional<int64_t> lengthMicroseconds(const PlaybackState& state) {
    if (!state.clip || !state.duration || *state.duration <= 0) return std::nullopt;
    return static_cast<int64_t>(std::llround(*state.duration * 1e6));
}

}  // namespace tessel
