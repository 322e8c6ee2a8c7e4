/*
 * Moves the play list's sort choice between the config store and a PlaylistSort, and turns it into
 * JSON. Reading tolerates bad values field by field, while saving refuses the whole choice; both
 * test against the same key list and seed limit.
 */
#include "core/playlist_sort.h"

#include <array>
#include <string_view>

namespace tessel {
namespace {

constexpr const char* kSortSection = "playlist_sort";
constexpr long long kLargestSeed = 2147483647;

// "added" is the library's own order: the order clips were added in.
constexpr std::array<std::string_view, 10> kSortKeys = {
    "added", "title",       "path",      "length", "size", "rating",
    "plays", "last_played", "file_date", "random"};

}  // namespace

void to_json(nlohmann::ordered_json& json, const PlaylistSort& value) {
    json = nlohmann::ordered_json::object();
    json["key"] = value.key;
    json["descending"] = value.descending;
    json["seed"] = value.seed;
}

bool isPlaylistSortKey(const std::string& key) {
    for (std::string_view known : kSortKeys) {
        if (key == known) return true;
    }
    return false;
}

PlaylistSort readPlaylistSort(const Config& config) {
    // Starts from the defaults and replaces one field at a time, so an unusable seed does not cost
    // a usable key.
    PlaylistSort value;
    const SettingsTree key = config.storedValue(kSortSection, "key");
    if (key.is_string() && isPlaylistSortKey(key.get<std::string>())) value.key = key.get<std::string>();
    const SettingsTree descending = config.storedValue(kSortSection, "descending");
    if (descending.is_boolean()) value.descending = descending.get<bool>();
    const SettingsTree seed = config.storedValue(kSortSection, "seed");
    // The type is tested before get is called. A stored 7 is taken, while -1, 2147483648 and 7.0
    // leave the seed at 0.
    if (seed.is_number_integer() && seed.get<long long>() >= 0 && seed.get<long long>() <= kLargestSeed) {
        value.seed = seed.get<long long>();
    }
    return value;
}

Error savePlaylistSort(Config& config, const PlaylistSort& value) {
    // Both checks come before saveSection, so a refused choice leaves the config as it was.
    if (!isPlaylistSortKey(value.key)) return "unsupported playlist sort: " + value.key;
    if (value.seed < 0 || value.seed > kLargestSeed) return "sort seed must be between 0 and 2147483647";
    return config.saveSection(kSortSection, {{"key", value.key},
                                             {"descending", value.descending},
                                             {"seed", value.seed}});
}

}  // namespace tessel
