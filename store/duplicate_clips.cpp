/*
 * Turns groups of clip ids into groups of current clip records, reading one clip at a time through
 * a single reused statement. A first query finds which of the two optional tables exist, and the
 * main query is built to suit, with the same nine columns either way. Everything runs on one
 * connection, and an SQL failure gives up the whole answer rather than returning part of it.
 */
#include "store/duplicate_clips.h"

#include <string>

namespace tessel {
namespace {

// Plays and the file's time live in tables beside the five, made on first
// use: a library without one answers 0 for it.
constexpr const char* kTablesBeside =
    "SELECT name FROM sqlite_master WHERE type = 'table' "
    "AND name IN ('play_memory', 'clip_fingerprints')";

// Naming a table that does not exist would fail the prepare, so a literal 0 takes its place and
// the column positions stay the same.
std::string playableClipQuery(bool withPlays, bool withFileTimes) {
    const std::string plays =
        withPlays ? "IFNULL((SELECT m.play_count FROM play_memory m WHERE m.video_id = v.id), 0)"
                  : "0";
    const std::string fileTime =
        withFileTimes
            ? "IFNULL((SELECT f.modified_at FROM clip_fingerprints f WHERE f.video_id = v.id), 0)"
            : "0";
    // The two-argument MAX turns a recorded last play into at least one play: a count of 0 with a
    // last_played_time gives 1, a count of 7 stays 7.
    return "SELECT v.id, IFNULL(v.title, v.file_path), v.file_path, IFNULL(v.file_size, 0), "
           "IFNULL(v.quality_score, 0), "
           "(SELECT COUNT(*) FROM video_tags t WHERE t.video_id = v.id), "
           "IFNULL(v.created_at, 0), "
           "MAX(" + plays + ", IFNULL(v.last_played_time, 0) > 0), " + fileTime +
           " FROM videos v WHERE v.id = ? AND v.can_play = 1";
}

}  // namespace

Result<std::vector<DuplicateGroup>> readDuplicateGroups(
    Library& library, const std::vector<std::vector<int64_t>>& groups) {
    using Answer = Result<std::vector<DuplicateGroup>>;
    auto connection = library.acquire();
    if (!connection) return Answer::fail(*connection.error);
    bool withPlays = false;
    bool withFileTimes = false;
    {
        auto tables = connection.value->prepare(kTablesBeside);
        if (!tables) return Answer::fail(*tables.error);
        for (;;) {
            const Statement::Step step = tables.value->step();
            if (step == Statement::Step::Failed) return Answer::fail(tables.value->errorText());
            if (step == Statement::Step::Done) break;
            const std::string name = tables.value->columnText(0);
            withPlays = withPlays || name == "play_memory";
            withFileTimes = withFileTimes || name == "clip_fingerprints";
        }
    }
    auto prepared = connection.value->prepare(playableClipQuery(withPlays, withFileTimes));
    if (!prepared) return Answer::fail(*prepared.error);
    Statement& clip = *prepared.value;
    std::vector<DuplicateGroup> found;
    for (const std::vector<int64_t>& ids : groups) {
        DuplicateGroup group;
        for (int64_t id : ids) {
            // SQLite refuses to bind a statement that was stepped and not reset, so this comes
            // first on each round.
            clip.reset();
            if (Error error = clip.bind({id})) return Answer::fail(*error);
            const Statement::Step step = clip.step();
            if (step == Statement::Step::Failed) return Answer::fail(clip.errorText());
            if (step == Statement::Step::Done) continue;
            group.clips.push_back(DuplicateClip{clip.columnInt(0), clip.columnText(1),
                                                clip.columnText(2), clip.columnInt(3),
                                                clip.columnInt(4), clip.columnInt(5),
                                                clip.columnInt(6), clip.columnInt(7),
                                                clip.columnInt(8)});
        }
        if (group.clips.size() < 2) continue;
        // Taken from the first clip left: for ids 4, 9 and 12 with 4 gone, it is the size of 9.
        group.file_size = group.clips.front().file_size;
        found.push_back(std::move(group));
    }
    return Answer::ok(std::move(found));
}

}  // namespace tessel
