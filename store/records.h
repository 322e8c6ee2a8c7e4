#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/record_fields.h"

namespace tessel {

// Each record's fields on the bridge, keys and order, follow it as its
// RecordFields (core/record_fields.h).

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

template <>
struct RecordFields<Video> {
    static constexpr std::tuple list{
        Field{"id", &Video::id},
        Field{"title", &Video::title},
        Field{"file_path", &Video::file_path},
        Field{"vertical_screen", &Video::vertical_screen},
        Field{"quality_score", &Video::quality_score},
        Field{"can_play", &Video::can_play},
        Field{"url", &Video::url},
    };
};

struct Tag {
    int64_t id = 0;
    std::string name;
    int64_t sort_order = 0;
};

template <>
struct RecordFields<Tag> {
    static constexpr std::tuple list{
        Field{"id", &Tag::id},
        Field{"name", &Tag::name},
        Field{"sort_order", &Tag::sort_order},
    };
};

// One category with the tags offered in it (always a list, maybe empty).
struct Category {
    int64_t id = 0;
    std::string name;
    std::string description;
    int64_t sort_order = 0;
    std::vector<Tag> tags;
};

template <>
struct RecordFields<Category> {
    static constexpr std::tuple list{
        Field{"id", &Category::id},
        Field{"name", &Category::name},
        Field{"description", &Category::description},
        Field{"sort_order", &Category::sort_order},
        Field{"tags", &Category::tags},
    };
};

// One clip's value of one field (its rating, its portrait flag) as it was
// before a change to many clips, so that the change can be taken back.
struct ClipValue {
    int64_t video_id = 0;
    int64_t value = 0;
};

template <>
struct RecordFields<ClipValue> {
    static constexpr std::tuple list{
        Field{"video_id", &ClipValue::video_id},
        Field{"value", &ClipValue::value},
    };
};

// One term of a clip filter: the clip must carry at least one of tag_ids,
// each linked to category_id.
struct CategoryTagFilter {
    int64_t category_id = 0;
    std::vector<int64_t> tag_ids;
};

template <>
struct RecordFields<CategoryTagFilter> {
    static constexpr std::tuple list{
        Field{"category_id", &CategoryTagFilter::category_id},
        Field{"tag_ids", &CategoryTagFilter::tag_ids},
    };
};

// One clip of a group whose files hold the same bytes, with what tells
// which copy to keep: its rating, how many tags it carries, when it came.
struct DuplicateClip {
    int64_t id = 0;
    std::string title;
    std::string file_path;
    int64_t file_size = 0;
    int64_t quality_score = 0;
    int64_t tag_count = 0;
    int64_t created_at = 0;
};

template <>
struct RecordFields<DuplicateClip> {
    static constexpr std::tuple list{
        Field{"id", &DuplicateClip::id},
        Field{"title", &DuplicateClip::title},
        Field{"file_path", &DuplicateClip::file_path},
        Field{"file_size", &DuplicateClip::file_size},
        Field{"quality_score", &DuplicateClip::quality_score},
        Field{"tag_count", &DuplicateClip::tag_count},
        Field{"created_at", &DuplicateClip::created_at},
    };
};

// Two or more playable clips whose files hold the same bytes.
struct DuplicateGroup {
    int64_t file_size = 0;
    std::vector<DuplicateClip> clips;
};

template <>
struct RecordFields<DuplicateGroup> {
    static constexpr std::tuple list{
        Field{"file_size", &DuplicateGroup::file_size},
        Field{"clips", &DuplicateGroup::clips},
    };
};

// What the last search for duplicates found, and whether one runs now.
// `unreadable` names the clip files it could not read.
struct DuplicateFindings {
    bool searching = false;
    std::vector<DuplicateGroup> groups;
    std::vector<std::string> unreadable;
};

template <>
struct RecordFields<DuplicateFindings> {
    static constexpr std::tuple list{
        Field{"searching", &DuplicateFindings::searching},
        Field{"groups", &DuplicateFindings::groups},
        Field{"unreadable", &DuplicateFindings::unreadable},
    };
};

// A list result: absent (null on the bridge) when no row came, otherwise
// one or more records.
template <class T>
using OptionalList = std::optional<std::vector<T>>;

}  // namespace tessel
