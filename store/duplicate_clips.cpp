/*
 * Turns groups of clip ids into groups of full clip records, looking each id up afresh with one
 * prepared statement on one connection. Any database error fails the whole answer, while an id
 * that finds no row is only left out.
 */
#include "store/duplicate_clips.h"

namespace tessel {
namespace {

// The columns follow the order in which DuplicateClip is filled below. A clip with a NULL title
// shows its path instead.
constexpr const char* kPlayableClip =
    "SELECT v.id, IFNULL(v.title, v.file_path), v.file_path, IFNULL(v.file_size, 0), "
    "IFNULL(v.quality_score, 0), (SELECT COUNT(*) FROM video_tags t WHERE t.video_id = v.id), "
    "IFNULL(v.created_at, 0) FROM videos v WHERE v.id = ? AND v.can_play = 1";

}  // namespace

Result<std::vector<DuplicateGroup>> readDuplicateGroups(
    Library& library, const std::vector<std::vector<int64_t>>& groups) {
    using Answer = Result<std::vector<DuplicateGroup>>;
    auto connection = library.acquire();
    if (!connection) return Answer::fail(*connection.error);
    auto prepared = connection.value->prepare(kPlayableClip);
    if (!prepared) return Answer::fail(*prepared.error);
    Statement& clip = *prepared.value;
    std::vector<DuplicateGroup> found;
    for (const std::vector<int64_t>& ids : groups) {
        DuplicateGroup group;
        for (int64_t id : ids) {
            clip.reset();
            if (Error error = clip.bind({id})) return Answer::fail(*error);
            const Statement::Step step = clip.step();
            if (step == Statement::Step::Failed) return Answer::fail(clip.errorText());
            // No row means that the id is unknown or its clip is not playable.
            if (step == Statement::Step::Done) continue;
            group.clips.push_back(DuplicateClip{clip.columnInt(0), clip.columnText(1),
                                                clip.columnText(2), clip.columnInt(3),
                                                clip.columnInt(4), clip.columnInt(5),
                                                clip.columnInt(6)});
        }
        // Of three ids with one gone, two clips remain and the group stays; of two with one gone,
        // it is dropped. This also ensures that front() below has a clip to read.
        if (group.clips.size() < 2) continue;
        group.file_size = group.clips.front().file_size;
        found.push_back(std::move(group));
    }
    return Answer::ok(std::move(found));
}

}  // namespace tessel
