#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/error.h"

namespace tessel {

// What the page last said about playback, as the desktop's media controls
// and the idle inhibit see it. The page reports it whenever something of it
// changes; nothing here asks the page.
struct PlaybackState {
    struct Clip {
        int64_t id = 0;
        std::string title;
        std::string filePath;  // relative to the clip folder, "/" between parts
        int64_t playCount = 0;   // plays counted so far
        int64_t lastPlayed = 0;  // seconds since the epoch of the last counted play; 0: never
    };
    std::optional<Clip> clip;        // none: no clip is current
    bool playing = false;            // the player runs (not paused, not ended)
    double position = 0;             // seconds into the clip when reported
    std::optional<double> duration;  // seconds, once the player knows it
    double volume = 1;               // 0 to 1; 0 while muted
    double rate = 1;
    bool canPlay = false;  // Play plays something: the clip, or with none chosen the play list's first
    bool canNext = false;  // the control bar's next button is enabled
    bool canPrevious = false;
    bool boss = false;          // the boss screen shows
    std::string inhibitReason;  // in the interface's current language
};

// Reads a report of the page: {"clip": {"id","title","file_path", and
// optionally "play_count","last_played"} | null,
// "playing", "position", "duration" (null until known), "volume", "rate",
// "canNext", "canPrevious", "boss", "inhibitReason", and optionally
// "canPlay", else true exactly with a clip}. A report that does not
// fit fails with a short text and changes nothing.
Result<PlaybackState> parsePlaybackReport(const nlohmann::json& report);

// "Playing", "Paused" or "Stopped" (no clip). The boss screen reads Paused.
const char* playbackStatus(const PlaybackState& state);

// The screen is kept awake exactly while a clip plays in view.
bool keepsScreenAwake(const PlaybackState& state);

// The last counted play as xesam:lastUsed wants it (ISO 8601 in local time,
// with its offset); none for a clip never played.
std::optional<std::string> lastUsedText(const PlaybackState::Clip& clip);

// The D-Bus object path that names a clip: /io/brindlework/tesselview/clip/ID.
std::string clipTrackId(int64_t clipId);

// Microseconds into the clip at `now` for a state reported at `reportedAt`:
// while playing the position runs on at the playback rate, up to the end.
int64_t positionMicroseconds(const PlaybackState& state,
                             std::chrono::steady_clock::time_point reportedAt,
                             std::chrono::steady_clock::time_point now);

// The clip's length in microseconds, when the player knows it.
std::optional<int64_t> lengthMicroseconds(const PlaybackState& state);

}  // namespace tessel
