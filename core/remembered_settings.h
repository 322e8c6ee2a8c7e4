#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "core/config.h"
#include "core/error.h"

namespace tessel {

// What the program remembers between runs beside the three settings: the
// player's volume and the window's place. Each lives under keys of its own
// in config.yaml, so the file's rules for other keys keep them. A value out
// of range or of another type reads as the default and stays in the file
// until it is saved again.

struct PlayerVolume {
    long long volume = 60;  // percent, 0 to 100; unsaved: the player library's own starting level
    bool muted = false;
};
// {"volume": int, "muted": bool}, as the page reads it.
void to_json(nlohmann::ordered_json& json, const PlayerVolume& value);

PlayerVolume readPlayerVolume(const Config& config);
// A volume outside 0 to 100 is refused and nothing is saved.
Error savePlayerVolume(Config& config, const PlayerVolume& value);

struct WindowPoint {
    long long x = 0;
    long long y = 0;
};

// The window's size while not maximized, where its frame stood, and whether
// it was maximized. What the file does not hold (or holds unusable) is none.
struct WindowPlacement {
    std::optional<long long> width;
    std::optional<long long> height;
    std::optional<WindowPoint> position;  // the frame's top-left corner
    bool maximized = false;
};

// Sides the window may be given, in pixels; X coordinates are 16-bit.
inline constexpr long long kSmallestWindowSide = 100;
inline constexpr long long kLargestWindowSide = 32767;
inline constexpr long long kFarthestWindowPosition = 32767;

WindowPlacement readWindowPlacement(const Config& config);
// Writes every part that is present, with one write of the file.
Error saveWindowPlacement(Config& config, const WindowPlacement& placement);

}  // namespace tessel

namespace tessel {

// The most the preview sheets' cache may hold, from previews.cache_mib in
// config.yaml (1 MiB to 1 TiB); 512 MiB when the file does not say. Read,
// never written: the file changes only when the user writes it.
inline constexpr long long kDefaultPreviewCacheMiB = 512;
long long previewCacheLimitMiB(const Config& config);

}  // namespace tessel
