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
// which copy to keep: its rating, how many tags it carries, when it came,
// how often it was played and its file's time as last scanned (0: unknown).
struct DuplicateClip {
    int64_t id = 0;
    std::string title;
    std::string file_path;
    int64_t file_size = 0;
    int64_t quality_score = 0;
    int64_t tag_count = 0;
    int64_t created_at = 0;
    int64_t play_count = 0;
    int64_t file_time = 0;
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
        Field{"play_count", &DuplicateClip::play_count},
        Field{"file_time", &DuplicateClip::file_time},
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

// A whole clip filter, as one record: the terms of GetFilteredVideos and the
// played term, and the terms beside them. Every term narrows (AND); a field
// left 0, false or empty adds none.
struct ClipFilter {
    std::vector<CategoryTagFilter> terms;
    int64_t min_rating = 0;
    int64_t max_rating = 0;  // 1 to 4 narrows; 0 or 5 and above add no term
    bool unrated = false;    // rating 0
    bool no_tags = false;    // carries no tag at all
    int64_t longer_than = 0;   // whole seconds; clips of unknown length never match
    int64_t shorter_than = 0;  // likewise
    std::vector<int64_t> without_tag_ids;  // carries none of these
    std::string played;                    // "not_played", "played", or any
};

template <>
struct RecordFields<ClipFilter> {
    static constexpr std::tuple list{
        Field{"terms", &ClipFilter::terms},
        Field{"min_rating", &ClipFilter::min_rating},
        Field{"max_rating", &ClipFilter::max_rating},
        Field{"unrated", &ClipFilter::unrated},
        Field{"no_tags", &ClipFilter::no_tags},
        Field{"longer_than", &ClipFilter::longer_than},
        Field{"shorter_than", &ClipFilter::shorter_than},
        Field{"without_tag_ids", &ClipFilter::without_tag_ids},
        Field{"played", &ClipFilter::played},
    };
};

// A list result: absent (null on the bridge) when no row came, otherwise
// one or more records.
template <class T>
using OptionalList = std::optional<std::vector<T>>;

}  // namespace tessel
