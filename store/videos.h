#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "store/library.h"
#include "store/records.h"

namespace tessel {

// Builds a clip's URL from its file_path; the caller binds the port of the
// moment.
using ClipUrlBuilder = std::function<std::string(std::string_view filePath)>;

// The playable-clips query, oldest row first.
extern const char* const kVideoListQuery;

// One SQL text with its values in the order of its question marks.
struct ComposedQuery {
    std::string sql;
    std::vector<SqlValue> args;
};

// Whether a clip has been counted as played, as a filter term.
enum class PlayedTerm { Any, NotPlayedYet, Played };

// The filter query: playable clips, rated at least minRating when it is
// above 0, carrying for every term with tags at least one of them linked to
// the term's category. Category ids stand in the text as integers; the
// rating and the tag ids are bound, in that order.
// With a played term, only clips never counted as played, or only those
// counted at least once.
ComposedQuery composeFilteredQuery(const std::vector<CategoryTagFilter>& filters,
                                   int64_t minRating, PlayedTerm played = PlayedTerm::Any);

// The query of getFilteredVideos: with no terms and no rating above 0 it is
// the playable-clips query.
ComposedQuery filteredVideosQuery(const std::vector<CategoryTagFilter>& filters, int64_t minRating,
                                  PlayedTerm played = PlayedTerm::Any);

// The query of a whole filter: the filter query of its first terms, with
// the further terms after them, each bound, in the order of the fields. With
// nothing that narrows it is the playable-clips query.
ComposedQuery clipFilterQuery(const ClipFilter& filter);

// Runs a clip query and reads its six columns (id, title, file_path,
// vertical_screen, quality_score, can_play) into a record, one row at a
// time, for onVideo. A row that cannot be read, or an error from onVideo,
// ends the query with that error.
Error forEachVideo(Library& library, const ComposedQuery& query, const ClipUrlBuilder& urlFor,
                   const std::function<Error(const Video&)>& onVideo);

// The same rows as records. A row that cannot be read fails the whole call;
// no row gives an absent list.
Result<OptionalList<Video>> fetchVideos(Library& library, const std::string& sql,
                                        const std::vector<SqlValue>& args,
                                        const ClipUrlBuilder& urlFor);

Result<OptionalList<Video>> getVideoList(Library& library, const ClipUrlBuilder& urlFor);

// With no terms and no rating above 0 it is getVideoList.
Result<OptionalList<Video>> getFilteredVideos(Library& library, const ClipUrlBuilder& urlFor,
                                              const std::vector<CategoryTagFilter>& filters,
                                              int64_t minRating);

// Stores any integer as the portrait flag.
Error updateVideoOrientation(Library& library, int64_t videoId, int64_t vertical);

// Refuses scores outside 0 to 5 before touching the database.
Error updateVideoQuality(Library& library, int64_t videoId, int64_t score);

// The clip's path relative to the clip folder; nothing when no row has the id.
Result<std::optional<std::string>> getVideoFilePath(Library& library, int64_t videoId);

}  // namespace tessel
