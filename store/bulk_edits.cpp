/*
 * Changes a rating, a portrait value or tag links on many clips, with one library transaction per
 * call. The value setters answer what the clips held before, and the restore functions take that
 * list to undo the change. Between the two, the table bulk_edit_values keeps what the change set,
 * which lets the restore tell a clip edited since from one left alone. The tag functions that
 * answer a list name only the links they really added or removed, so an undo can leave the others
 * as they were. Results gather in a vector outside the transaction's lambda and are handed out
 * only when the transaction ends without an error.
 */
#include "store/bulk_edits.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace tessel {
namespace {

// A NULL rating reads as 0, so an undo writes 0 back, not NULL. A clip that is missing gives no
// row at all, which the callers tell apart from 0.
constexpr const char* kSelectRating = "SELECT IFNULL(quality_score, 0) FROM videos WHERE id = ?";
constexpr const char* kSelectPortrait = "SELECT IFNULL(vertical_screen, 0) FROM videos WHERE id = ?";
// The new value is bound first and the id second; replaceValues and putBack rely on this order for
// both update statements.
constexpr const char* kUpdateRating =
    "UPDATE videos SET quality_score = ?, updated_at = strftime('%s', 'now') WHERE id = ?";
constexpr const char* kUpdatePortrait =
    "UPDATE videos SET vertical_screen = ?, updated_at = strftime('%s', 'now') WHERE id = ?";
// What the last change of many set on each clip, so that its undo leaves
// alone a clip changed since.
constexpr const char* kCreateBulkValues = R"(
	CREATE TABLE IF NOT EXISTS bulk_edit_values (
		field TEXT NOT NULL,
		video_id INTEGER NOT NULL,
		value INTEGER NOT NULL,
		PRIMARY KEY (field, video_id)
	);
	)";
// The primary key leaves one row per field and clip, so a second change overwrites the first:
// rating clip 7 with 3 and then with 5 leaves only 5 to compare against.
constexpr const char* kRememberBulkValue =
    "INSERT OR REPLACE INTO bulk_edit_values (field, video_id, value) VALUES (?, ?, ?)";
constexpr const char* kSelectBulkValue =
    "SELECT value FROM bulk_edit_values WHERE field = ? AND video_id = ?";
constexpr const char* kForgetBulkValue =
    "DELETE FROM bulk_edit_values WHERE field = ? AND video_id = ?";
// Also stored as the field key in bulk_edit_values, where it keeps a clip's rating row apart from
// its portrait row.
constexpr const char* kRating = "quality_score";
constexpr const char* kPortrait = "vertical_screen";
// COUNT gives a row even for an unknown tag, so the answer is then 0 and not an empty result.
constexpr const char* kTagExists = "SELECT COUNT(*) FROM tags WHERE id = ?";
// Only clips in the library get the link.
constexpr const char* kLinkTag =
    "INSERT OR IGNORE INTO video_tags (video_id, tag_id, added_at) "
    "SELECT id, ?, strftime('%s', 'now') FROM videos WHERE id = ?";
// Takes the tag before the clip, as kLinkTag does, so that changeLinks can bind the same pair to
// either statement.
constexpr const char* kUnlinkTag = "DELETE FROM video_tags WHERE tag_id = ? AND video_id = ?";
constexpr const char* kTagsOfClip = "SELECT tag_id FROM video_tags WHERE video_id = ? ORDER BY tag_id";

constexpr const char* kScoreOutOfRange = "quality score must be between 0 and 5";

// Both ends are allowed. 0 has to pass, because it is also what an unrated clip reads as and what
// its undo writes.
bool validScore(int64_t score) { return score >= 0 && score <= 5; }

// One statement prepared once and run for many values on one connection.
class Repeated {
  public:
    // Leaves both pointers null; run and firstInt may be called only on an object that came from a
    // successful prepare.
    Repeated() = default;

    static Result<Repeated> prepare(Library::Connection& connection, const char* sql) {
        auto statement = connection.prepare(sql);
        if (!statement) return Result<Repeated>::fail(*statement.error);
        return Result<Repeated>::ok(Repeated(connection, std::move(statement.value)));
    }

    // Runs it to its end; answers how many rows it changed.
    Result<int> run(const std::vector<SqlValue>& values) {
        // SQLite refuses new bindings on a statement that is still in the middle of a run, so the
        // reset must come before the bind.
        statement_->reset();
        if (Error error = statement_->bind(values)) return Result<int>::fail(*error);
        Statement::Step step;
        while ((step = statement_->step()) == Statement::Step::Row) {
        }
        if (step == Statement::Step::Failed) return Result<int>::fail(statement_->errorText());
        // The count belongs to the connection's latest finished INSERT, UPDATE or DELETE, so it is
        // read before anything else runs there. An UPDATE counts a matched row even when the value
        // stays the same; an ignored INSERT counts 0.
        return Result<int>::ok(sqlite3_changes(connection_->raw()));
    }

    // The first column of the first row, or nothing when no row comes.
    Result<std::optional<int64_t>> firstInt(const std::vector<SqlValue>& values) {
        using Answer = Result<std::optional<int64_t>>;
        statement_->reset();
        if (Error error = statement_->bind(values)) return Answer::fail(*error);
        switch (statement_->step()) {
            case Statement::Step::Row:
                // The statement stays on its row here; the reset at the start of the next call
                // ends that read.
                return Answer::ok(statement_->columnInt(0));
            case Statement::Step::Done:
                return Answer::ok(std::nullopt);
            case Statement::Step::Failed:
                break;
        }
        return Answer::fail(statement_->errorText());
    }

  private:
    Repeated(Library::Connection& connection, std::unique_ptr<Statement> statement)
        : connection_(&connection), statement_(std::move(statement)) {}

    // Not owned, so the connection must outlive this object. It is kept for the row count in run.
    Library::Connection* connection_ = nullptr;
    std::unique_ptr<Statement> statement_;
};

// Sets one column of every clip, reading what it was first, and remembers
// what it set.
Result<std::vector<ClipValue>> replaceValues(Library& library, const char* field,
                                             const char* selectSql, const char* updateSql,
                                             const std::vector<int64_t>& videoIds, int64_t value) {
    std::vector<ClipValue> before;
    Error error = library.transaction([&](Library::Connection& connection) -> Error {
        // Must come before the statements on this table are prepared, since SQLite looks up table
        // names while preparing.
        if (Error created = connection.exec(kCreateBulkValues)) return created;
        auto select = Repeated::prepare(connection, selectSql);
        if (!select) return select.error;
        auto update = Repeated::prepare(connection, updateSql);
        if (!update) return update.error;
        auto remember = Repeated::prepare(connection, kRememberBulkValue);
        if (!remember) return remember.error;
        for (int64_t id : videoIds) {
            auto old = select.value.firstInt({id});
            if (!old) return old.error;
            // A clip that is not in the library is skipped without an error, and gets neither a
            // remembered value nor a place in the answer.
            if (!old.value) continue;
            if (auto changed = update.value.run({value, id}); !changed) return changed.error;
            if (auto noted = remember.value.run({field, id, value}); !noted) return noted.error;
            // Setting 4 on clip 7 holding 2, clip 8 holding NULL and a missing clip 9 answers {7,
            // 2} and {8, 0}.
            before.push_back(ClipValue{id, *old.value});
        }
        return std::nullopt;
    });
    if (error) return Result<std::vector<ClipValue>>::fail(*error);
    return Result<std::vector<ClipValue>>::ok(std::move(before));
}

// Puts the values back on the clips that still hold what the change of
// many set: a clip changed since keeps its later value. Answers the clips
// put back.
Result<std::vector<int64_t>> putBack(Library& library, const char* field, const char* selectSql,
                                     const char* updateSql, const std::vector<ClipValue>& values) {
    std::vector<int64_t> putBackIds;
    Error error = library.transaction([&](Library::Connection& connection) -> Error {
        if (Error created = connection.exec(kCreateBulkValues)) return created;
        auto select = Repeated::prepare(connection, selectSql);
        if (!select) return select.error;
        auto setByChange = Repeated::prepare(connection, kSelectBulkValue);
        if (!setByChange) return setByChange.error;
        auto update = Repeated::prepare(connection, updateSql);
        if (!update) return update.error;
        auto forget = Repeated::prepare(connection, kForgetBulkValue);
        if (!forget) return forget.error;
        for (const ClipValue& clip : values) {
            auto now = select.value.firstInt({clip.video_id});
            if (!now) return now.error;
            auto set = setByChange.value.firstInt({field, clip.video_id});
            if (!set) return set.error;
            // The remembered value is already read, so its row goes whether or not the clip is put
            // back: one change is undone at most once against it, and no stale row is left for a
            // later undo.
            if (auto forgotten = forget.value.run({field, clip.video_id}); !forgotten)
                return forgotten.error;
            // A change made before this table was kept is put back as before.
            if (!now.value || (set.value && *set.value != *now.value)) continue;
            // Say a change took a clip from 2 to 5. If it still holds 5, it goes back to 2; if it
            // was set to 3 since, it keeps 3; with no remembered row it goes back to 2 whatever it
            // holds now.
            if (auto changed = update.value.run({clip.value, clip.video_id}); !changed)
                return changed.error;
            putBackIds.push_back(clip.video_id);
        }
        return std::nullopt;
    });
    if (error) return Result<std::vector<int64_t>>::fail(*error);
    return Result<std::vector<int64_t>>::ok(std::move(putBackIds));
}

// Runs the link statement for every clip and answers the clips it changed.
Result<std::vector<int64_t>> changeLinks(Library& library, const char* linkSql,
                                         const std::vector<int64_t>& videoIds, int64_t tagId) {
    std::vector<int64_t> changed;
    Error error = library.transaction([&](Library::Connection& connection) -> Error {
        auto tagExists = Repeated::prepare(connection, kTagExists);
        if (!tagExists) return tagExists.error;
        // Checked within the same transaction as the links, so that an unknown tag is reported as
        // an error and not as a change that touched no clip.
        auto tags = tagExists.value.firstInt({tagId});
        if (!tags) return tags.error;
        if (tags.value.value_or(0) == 0) return "tag not found";
        auto link = Repeated::prepare(connection, linkSql);
        if (!link) return link.error;
        for (int64_t id : videoIds) {
            auto rows = link.value.run({tagId, id});
            if (!rows) return rows.error;
            // No row changes when the link to add is already there, the clip is missing, or the
            // link to remove does not exist. A clip listed twice is therefore answered once.
            if (rows.value > 0) changed.push_back(id);
        }
        return std::nullopt;
    });
    if (error) return Result<std::vector<int64_t>>::fail(*error);
    return Result<std::vector<int64_t>>::ok(std::move(changed));
}

// The tag ids one clip carries, in ascending order.
Error tagsOf(Library::Connection& connection, int64_t videoId, std::vector<int64_t>& tagIds) {
    auto prepared = connection.prepare(kTagsOfClip);
    if (!prepared) return prepared.error;
    Statement& tags = *prepared.value;
    if (Error error = tags.bind({videoId})) return error;
    while (true) {
        switch (tags.step()) {
            case Statement::Step::Row:
                tagIds.push_back(tags.columnInt(0));
                // Leaves only the switch; the loop goes on to the next row.
                break;
            case Statement::Step::Done:
                return std::nullopt;
            case Statement::Step::Failed:
                return tags.errorText();
        }
    }
}

}  // namespace

// The score is checked before the transaction starts, so a bad one changes nothing. The answer is
// the list restoreVideoRatings takes.
Result<std::vector<ClipValue>> rateVideos(Library& library, const std::vector<int64_t>& videoIds,
                                          int64_t score) {
    if (!validScore(score)) return Result<std::vector<ClipValue>>::fail(kScoreOutOfRange);
    return replaceValues(library, kRating, kSelectRating, kUpdateRating, videoIds, score);
}

Result<std::vector<ClipValue>> setVideosPortrait(Library& library,
                                                 const std::vector<int64_t>& videoIds,
                                                 int64_t vertical) {
    return replaceValues(library, kPortrait, kSelectPortrait, kUpdatePortrait, videoIds, vertical);
}

Result<std::vector<int64_t>> restoreVideoRatings(Library& library,
                                                 const std::vector<ClipValue>& ratings) {
    // The whole list is checked first: a single value out of range refuses the undo before any
    // clip is touched.
    for (const ClipValue& clip : ratings)
        if (!validScore(clip.value)) return Result<std::vector<int64_t>>::fail(kScoreOutOfRange);
    return putBack(library, kRating, kSelectRating, kUpdateRating, ratings);
}

Result<std::vector<int64_t>> restoreVideoPortraits(Library& library,
                                                   const std::vector<ClipValue>& portraits) {
    return putBack(library, kPortrait, kSelectPortrait, kUpdatePortrait, portraits);
}

// Answers the clips that lacked the tag. Passing just those to removeTagFromVideos undoes the
// change without taking the tag from clips that had it before.
Result<std::vector<int64_t>> addTagToVideos(Library& library, const std::vector<int64_t>& videoIds,
                                            int64_t tagId) {
    return changeLinks(library, kLinkTag, videoIds, tagId);
}

Result<std::vector<int64_t>> removeTagFromVideos(Library& library,
                                                 const std::vector<int64_t>& videoIds,
                                                 int64_t tagId) {
    return changeLinks(library, kUnlinkTag, videoIds, tagId);
}

// Copies the tags of the other clips to the kept one; the others keep theirs. With tag 3 on the
// kept clip and {3, 5} and {5, 8} on the others, the gathered 3, 5, 5, 8 shrink to 3, 5, 8, and
// the answer is 5 and 8. Passing these to removeTagsFromVideo takes back just what was added.
Result<std::vector<int64_t>> mergeTagsInto(Library& library, int64_t keptId,
                                           const std::vector<int64_t>& fromIds) {
    std::vector<int64_t> added;
    Error error = library.transaction([&](Library::Connection& connection) -> Error {
        std::vector<int64_t> tagIds;
        for (int64_t id : fromIds) {
            if (id == keptId) continue;
            if (Error failed = tagsOf(connection, id, tagIds)) return failed;
        }
        // Each clip's tags come sorted but the joined list is not, and unique drops only equal
        // neighbours.
        std::sort(tagIds.begin(), tagIds.end());
        tagIds.erase(std::unique(tagIds.begin(), tagIds.end()), tagIds.end());
        auto link = Repeated::prepare(connection, kLinkTag);
        if (!link) return link.error;
        for (int64_t tagId : tagIds) {
            auto rows = link.value.run({tagId, keptId});
            if (!rows) return rows.error;
            if (rows.value > 0) added.push_back(tagId);
        }
        return std::nullopt;
    });
    if (error) return Result<std::vector<int64_t>>::fail(*error);
    return Result<std::vector<int64_t>>::ok(std::move(added));
}

// A tag the clip does not carry deletes no row and is no error, so the call can be repeated with
// the same list.
Error removeTagsFromVideo(Library& library, int64_t videoId, const std::vector<int64_t>& tagIds) {
    return library.transaction([&](Library::Connection& connection) -> Error {
        auto unlink = Repeated::prepare(connection, kUnlinkTag);
        if (!unlink) return unlink.error;
        for (int64_t tagId : tagIds) {
            if (auto rows = unlink.value.run({tagId, videoId}); !rows) return rows.error;
        }
        return std::nullopt;
    });
}

}  // namespace tessel
