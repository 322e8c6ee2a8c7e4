/*
 * Reads the player's volume, the window's placement and the preview cache limit from the config
 * store, and saves the first two. Each stored value passes through a small typed check that yields
 * nothing when the value is unusable, and the caller then falls back to a default or leaves the
 * part empty. Saves do not go through those checks.
 */
#include "core/remembered_settings.h"

namespace tessel {
namespace {

constexpr const char* kPlayerSection = "player";
constexpr const char* kWindowSection = "window";

// An integer written as one (not as text) within [lowest, highest].
std::optional<long long> integerWithin(const SettingsTree& value, long long lowest,
                                       long long highest) {
    // Rejects text such as "80" and a float such as 80.0 before get can convert them.
    if (!value.is_number_integer()) return std::nullopt;
    const long long number = value.get<long long>();
    if (number < lowest || number > highest) return std::nullopt;
    return number;
}

std::optional<bool> boolean(const SettingsTree& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

}  // namespace

void to_json(nlohmann::ordered_json& json, const PlayerVolume& value) {
    json = nlohmann::ordered_json::object();
    json["volume"] = value.volume;
    json["muted"] = value.muted;
}

PlayerVolume readPlayerVolume(const Config& config) {
    PlayerVolume value;
    // A stored 101 yields nothing, so value_or puts back the 60 that the struct started with.
    value.volume = integerWithin(config.storedValue(kPlayerSection, "volume"), 0, 100)
                       .value_or(value.volume);
    value.muted = boolean(config.storedValue(kPlayerSection, "muted")).value_or(value.muted);
    return value;
}

Error savePlayerVolume(Config& config, const PlayerVolume& value) {
    if (value.volume < 0 || value.volume > 100) return "volume must be between 0 and 100";
    return config.saveSection(kPlayerSection, {{"volume", value.volume}, {"muted", value.muted}});
}

WindowPlacement readWindowPlacement(const Config& config) {
    // The bounds are inclusive: a side of 100 or 32767 passes, 99 does not.
    auto side = [&](const char* key) {
        return integerWithin(config.storedValue(kWindowSection, key), kSmallestWindowSide,
                             kLargestWindowSide);
    };
    // Negative coordinates are valid, down to -32767.
    auto coordinate = [&](const char* key) {
        return integerWithin(config.storedValue(kWindowSection, key), -kFarthestWindowPosition,
                             kFarthestWindowPosition);
    };
    WindowPlacement placement;
    // A size or a position is used whole or not at all.
    const auto width = side("width");
    const auto height = side("height");
    // With width 800 and height 50, the height fails its lower bound, so the stored width is
    // dropped too and both stay empty.
    if (width && height) {
        placement.width = width;
        placement.height = height;
    }
    const auto x = coordinate("x");
    const auto y = coordinate("y");
    if (x && y) placement.position = WindowPoint{*x, *y};
    placement.maximized = boolean(config.storedValue(kWindowSection, "maximized")).value_or(false);
    return placement;
}

Error saveWindowPlacement(Config& config, const WindowPlacement& placement) {
    SettingsTree values = SettingsTree::object();
    // An empty part is left out of the section passed on, not written as null or zero.
    if (placement.width) values["width"] = *placement.width;
    if (placement.height) values["height"] = *placement.height;
    if (placement.position) {
        values["x"] = placement.position->x;
        values["y"] = placement.position->y;
    }
    // Unlike the size and position, this has no empty state and goes into each save.
    values["maximized"] = placement.maximized;
    return config.saveSection(kWindowSection, values);
}

}  // namespace tessel

namespace tessel {

long long previewCacheLimitMiB(const Config& config) {
    // The upper bound is 2^20 = 1048576 MiB. Stored values of 0 or 1048577 both give the default
    // instead of being clamped to the nearest bound.
    return integerWithin(config.storedValue("previews", "cache_mib"), 1, 1LL << 20)
        .value_or(kDefaultPreviewCacheMiB);
}

}  // namespace tessel
