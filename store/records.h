#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// One clip as the interface sees it.
struct Video {
    int64_t id = 0;
    std::string title;
    std::string file_path;
    int64_t vertical_screen = 0;
    int64_t quality_score = 0;
    int64_t can_play = 0;
    std::string url;
};

struct Tag {
    int64_t id = 0;
    std::string name;
    int64_t sort_order = 0;
};

// One category with the tags offered in it (always a list, maybe empty).
struct Category {
    int64_t id = 0;
    std::string name;
    std::string description;
    int64_t sort_order = 0;
    std::vector<Tag> tags;
};

// One term of a clip filter: the clip must carry at least one of tag_ids,
// each linked to category_id.
struct CategoryTagFilter {
    int64_t category_id = 0;
    std::vector<int64_t> tag_ids;
};

// A list result: absent (null on the bridge) when no row came, otherwise
// one or more records.
template <class T>
using OptionalList = std::optional<std::vector<T>>;

}  // namespace tessel
