/*
 * Composes the SQL that lists clips under a filter, runs it, and turns its rows into Video
 * records; single-clip updates and a path look-up follow. clipFilterQuery takes the widest filter
 * and falls back to filteredVideosQuery, which in turn falls back to the fixed list when nothing
 * is filtered. Values are bound through args, whose order must match the "?" marks in the text, so
 * each condition and its value are added together. Both SELECTs name the same six columns in the
 * same order, which readVideo reads by position.
 */
#include "store/videos.h"

#include "store/integer_column.h"

namespace tessel {

const char* const kVideoListQuery =
    "SELECT id, title, file_path, vertical_screen, quality_score, can_play FROM videos WHERE "
    "can_play = 1 "
    "ORDER BY created_at ASC";

namespace {

// The three parts close round a category id and a list of "?" marks. The clip needs at least one
// of the tags, and that tag must be linked to the category as well. EXISTS keeps a clip with
// several matching tags from being listed more than once.
constexpr const char* kTermConditionHead =
    "EXISTS (\n"
    "\t\t\t\tSELECT 1 FROM video_tags vt\n"
    "\t\t\t\tINNER JOIN tag_categories tc ON tc.tag_id = vt.tag_id\n"
    "\t\t\t\tWHERE vt.video_id = v.id AND tc.category_id = ";
constexpr const char* kTermConditionMiddle = " AND vt.tag_id IN (";
constexpr const char* kTermConditionTail = ")\n\t\t\t)";

// The conditions refer to the alias v set here, so they only work inside this query.
constexpr const char* kFilteredQueryHead =
    "\n\t\tSELECT DISTINCT v.id, v.title, v.file_path, v.vertical_screen, v.quality_score, "
    "v.can_play"
    "\n\t\tFROM videos v"
    "\n\t\tWHERE ";
constexpr const char* kFilteredQueryTail = "\n\t\tORDER BY v.created_at ASC";

constexpr const char* kUpdateOrientation =
    "UPDATE videos SET vertical_screen = ?, updated_at = strftime('%s', 'now') WHERE id = ?";
constexpr const char* kUpdateQuality =
    "UPDATE videos SET quality_score = ?, updated_at = strftime('%s', 'now') WHERE id = ?";

constexpr const char* kFilePathById = "SELECT file_path FROM videos WHERE id = ?";

// Indexed by column position, so it must keep the order of both SELECT lists.
constexpr const char* kColumnNames[] = {
    "id", "title", "file_path", "vertical_screen", "quality_score", "can_play"};

// The path is read before the title because a clip with a NULL title is shown under its path. If
// an integer column fails, the record is left half filled; forEachVideo then returns the error
// without handing it on.
Error readVideo(const Statement& row, const ClipUrlBuilder& urlFor, Video& video) {
    // Assigned in place: a record reused from row to row keeps its room.
    video.id = row.columnInt(0);
    video.file_path.assign(row.columnTextView(2));
    if (row.isNull(1)) video.title = video.file_path;
    else video.title.assign(row.columnTextView(1));
    int64_t* targets[] = {&video.vertical_screen, &video.quality_score, &video.can_play};
    // Columns 3 to 5 fill targets 0 to 2, so column 4, quality_score, lands in targets[1].
    for (int column = 3; column < 6; ++column) {
        auto value = readIntegerColumn(row, column, kColumnNames[column]);
        if (!value) return value.error;
        *targets[column - 3] = value.value;
    }
    video.url = urlFor(video.file_path);
    return std::nullopt;
}

}  // namespace

namespace {

// The conditions of the filter query, after "WHERE", and their values.
std::string filteredConditions(const std::vector<CategoryTagFilter>& filters, int64_t minRating,
                               PlayedTerm played, std::vector<SqlValue>& args) {
    // Starting with a condition that is always present lets each later one simply begin with " AND
    // ". For a minimum rating of 4 and a term of category 3 with tags 7 and 9, the text gets
    // "v.quality_score >= ?" and "tc.category_id = 3 AND vt.tag_id IN (?,?)", with args 4, 7, 9.
    std::string conditions = "v.can_play = 1";
    // At 0 no condition is added, so clips with a NULL rating stay in; from 1 up they drop out, as
    // NULL >= ? is not true.
    if (minRating > 0) {
        conditions += " AND v.quality_score >= ?";
        args.emplace_back(minRating);
    }
    for (const CategoryTagFilter& term : filters) {
        // A category with no tag chosen sets no limit; an empty IN list would match nothing and
        // hide every clip.
        if (term.tag_ids.empty()) continue;
        std::string marks;
        for (size_t i = 0; i < term.tag_ids.size(); ++i) {
            marks += i == 0 ? "?" : ",?";
            args.emplace_back(term.tag_ids[i]);
        }
        conditions += " AND ";
        conditions += kTermConditionHead;
        // The category id is written into the text as a number, so it takes no place in args.
        conditions += std::to_string(term.category_id);
        conditions += kTermConditionMiddle;
        conditions += marks;
        conditions += kTermConditionTail;
    }
    if (played == PlayedTerm::NotPlayedYet) conditions += " AND v.last_played_time IS NULL";
    if (played == PlayedTerm::Played) conditions += " AND v.last_played_time IS NOT NULL";
    return conditions;
}

// A rating of NULL counts as 0, as the records read it.
constexpr const char* kAtMostRating = " AND COALESCE(v.quality_score, 0) <= ?";
constexpr const char* kUnrated = " AND COALESCE(v.quality_score, 0) = 0";
// Only links to tags that still exist count, as GetVideoTags shows them.
constexpr const char* kNoTags =
    " AND NOT EXISTS (SELECT 1 FROM video_tags nt INNER JOIN tags t ON t.id = nt.tag_id "
    "WHERE nt.video_id = v.id)";
// Leaves two brackets open, which clipFilterQuery closes after the marks.
constexpr const char* kWithoutTagsHead =
    " AND NOT EXISTS (SELECT 1 FROM video_tags wt WHERE wt.video_id = v.id AND wt.tag_id IN (";
// A length of NULL or 0 is not known yet: such a clip is in no length range.
constexpr const char* kLengthKnown = " AND v.duration > 0";
constexpr const char* kLongerThan = " AND v.duration > ?";
constexpr const char* kShorterThan = " AND v.duration < ?";

// Text other than these two, the empty one included, means no condition on playing.
PlayedTerm playedTermNamed(const std::string& played) {
    if (played == "not_played") return PlayedTerm::NotPlayedYet;
    if (played == "played") return PlayedTerm::Played;
    return PlayedTerm::Any;
}

// Must name each condition that clipFilterQuery adds beyond filteredConditions; one left out would
// be dropped whenever it is the only one set, since the shorter path is then taken. A maximum of 5
// counts as none, because the table's CHECK allows no higher rating.
bool narrowsFurther(const ClipFilter& filter) {
    return (filter.max_rating > 0 && filter.max_rating < 5) || filter.unrated ||
           filter.no_tags || filter.longer_than > 0 || filter.shorter_than > 0 ||
           !filter.without_tag_ids.empty();
}

}  // namespace

ComposedQuery composeFilteredQuery(const std::vector<CategoryTagFilter>& filters,
                                   int64_t minRating, PlayedTerm played) {
    ComposedQuery query;
    query.sql = kFilteredQueryHead + filteredConditions(filters, minRating, played, query.args) +
                kFilteredQueryTail;
    return query;
}

ComposedQuery filteredVideosQuery(const std::vector<CategoryTagFilter>& filters,
                                  int64_t minRating, PlayedTerm played) {
    // Terms that all have empty tag lists still go the composed way, which then lists the same
    // playable clips.
    if (filters.empty() && minRating <= 0 && played == PlayedTerm::Any)
        return ComposedQuery{kVideoListQuery, {}};
    return composeFilteredQuery(filters, minRating, played);
}

// The extra conditions follow the common ones, and so do their values: a rating from 2 to 4
// without tag 8 gives args 2, 4, 8. Both length bounds are exclusive, so longer_than 60 with
// shorter_than 300 takes 61 to 299.
ComposedQuery clipFilterQuery(const ClipFilter& filter) {
    const PlayedTerm played = playedTermNamed(filter.played);
    if (!narrowsFurther(filter)) return filteredVideosQuery(filter.terms, filter.min_rating, played);
    ComposedQuery query;
    std::string conditions =
        filteredConditions(filter.terms, filter.min_rating, played, query.args);
    if (filter.max_rating > 0 && filter.max_rating < 5) {
        conditions += kAtMostRating;
        query.args.emplace_back(filter.max_rating);
    }
    if (filter.unrated) conditions += kUnrated;
    if (filter.no_tags) conditions += kNoTags;
    if (!filter.without_tag_ids.empty()) {
        conditions += kWithoutTagsHead;
        for (size_t i = 0; i < filter.without_tag_ids.size(); ++i) {
            conditions += i == 0 ? "?" : ",?";
            query.args.emplace_back(filter.without_tag_ids[i]);
        }
        conditions += "))";
    }
    // NULL already fails both comparisons, but a length of 0 would pass "< ?" without this.
    if (filter.longer_than > 0 || filter.shorter_than > 0) conditions += kLengthKnown;
    if (filter.longer_than > 0) {
        conditions += kLongerThan;
        query.args.emplace_back(filter.longer_than);
    }
    if (filter.shorter_than > 0) {
        conditions += kShorterThan;
        query.args.emplace_back(filter.shorter_than);
    }
    query.sql = kFilteredQueryHead + conditions + kFilteredQueryTail;
    return query;
}

// The record passed to onVideo is overwritten by the next row, so a callback that keeps it must
// copy it, as fetchVideos does.
Error forEachVideo(Library& library, const ComposedQuery& query, const ClipUrlBuilder& urlFor,
                   const std::function<Error(const Video&)>& onVideo) {
    Video video;  // one record for every row: its strings keep their room
    return library.query(query.sql, query.args, [&](const Statement& row) -> Error {
        if (Error failed = readVideo(row, urlFor, video)) return failed;
        return onVideo(video);
    });
}

// No rows gives a successful result holding nullopt, not an empty vector. On an error the clips
// read so far are dropped.
Result<OptionalList<Video>> fetchVideos(Library& library, const std::string& sql,
                                        const std::vector<SqlValue>& args,
                                        const ClipUrlBuilder& urlFor) {
    std::vector<Video> videos;
    Error error =
        forEachVideo(library, ComposedQuery{sql, args}, urlFor, [&](const Video& video) -> Error {
            videos.push_back(video);
            return std::nullopt;
        });
    if (error) return Result<OptionalList<Video>>::fail(*error);
    if (videos.empty()) return Result<OptionalList<Video>>::ok(std::nullopt);
    return Result<OptionalList<Video>>::ok(std::move(videos));
}

Result<OptionalList<Video>> getVideoList(Library& library, const ClipUrlBuilder& urlFor) {
    return fetchVideos(library, kVideoListQuery, {}, urlFor);
}

Result<OptionalList<Video>> getFilteredVideos(Library& library, const ClipUrlBuilder& urlFor,
                                              const std::vector<CategoryTagFilter>& filters,
                                              int64_t minRating) {
    ComposedQuery query = filteredVideosQuery(filters, minRating);
    return fetchVideos(library, query.sql, query.args, urlFor);
}

// An id that names no clip updates no row, which SQLite does not count as an error; the same holds
// for updateVideoQuality.
Error updateVideoOrientation(Library& library, int64_t videoId, int64_t vertical) {
    return library.exec(kUpdateOrientation, {vertical, videoId});
}

Error updateVideoQuality(Library& library, int64_t videoId, int64_t score) {
    // The same range as the CHECK on quality_score, tested first so that the caller gets this
    // message and no statement is run.
    if (score < 0 || score > 5) return "quality score must be between 0 and 5";
    return library.exec(kUpdateQuality, {score, videoId});
}

// Three outcomes: a failure when the query fails, nullopt when no clip has the id, otherwise the
// stored path.
Result<std::optional<std::string>> getVideoFilePath(Library& library, int64_t videoId) {
    std::optional<std::string> filePath;
    Error error = library.query(kFilePathById, {videoId}, [&](const Statement& row) -> Error {
        filePath = row.columnText(0);
        return std::nullopt;
    });
    if (error) return Result<std::optional<std::string>>::fail(*error);
    return Result<std::optional<std::string>>::ok(std::move(filePath));
}

}  // namespace tessel
