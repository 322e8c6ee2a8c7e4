#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/config.h"
#include "core/error.h"

namespace tessel {

// The order the play list is sorted in, kept under a key of its own in
// config.yaml. The page sorts; the back end only keeps the choice. The
// random order is a seed rather than a list, so that it stays the same
// across restarts and places clips added later without reshuffling.
struct PlaylistSort {
    std::string key = "added";
    bool descending = false;
    long long seed = 0;  // for the key "random": the shuffle it was chosen with
};
// {"key": text, "descending": bool, "seed": int}, as the page reads it.
void to_json(nlohmann::ordered_json& json, const PlaylistSort& value);

// Whether the page knows how to sort by KEY.
bool isPlaylistSortKey(const std::string& key);

// What the file does not hold, or holds unusable, reads as the default.
PlaylistSort readPlaylistSort(const Config& config);
// An unknown key or a seed outside 0 to 2^31 - 1 is refused and nothing saved.
Error savePlaylistSort(Config& config, const PlaylistSort& value);

}  // namespace tessel
