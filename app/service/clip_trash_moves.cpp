/*
 * Moves clip files between the clip folder and the Trash while keeping the library's record in
 * step. A move runs in a fixed order: look up the clips, plan and check all paths, note the plan
 * in the library, move the files, then record where they went. The notes let
 * finishInterruptedTrashMoves work out, from each file's device and inode, how far a stopped move
 * got. The three public functions hold the same non-recursive mutex throughout, so none of them
 * may call another.
 */
#include "app/service/clip_trash_moves.h"

#include <mutex>
#include <optional>

#include "core/log.h"
#include "media/clip_location.h"
#include "media/trash/clip_trash.h"
#include "store/trashed_clips.h"

namespace tessel {
namespace {

// One move to or from the Trash at a time: the noted moves that the next
// start finishes are then never those of a move still running.
std::mutex trashMoves;

// Puts back what was moved before a failure.
void undoMoves(const std::vector<TrashedClip>& moved, const std::vector<std::string>& paths) {
    // The two lists are matched by index, so callers must append to both together.
    for (size_t i = 0; i < moved.size(); ++i)
        restoreFromTrash(TrashPlace{moved[i].trash_file, moved[i].trash_info}, paths[i]);
}

std::vector<int64_t> idsOf(const std::vector<PendingTrashMove>& moves) {
    std::vector<int64_t> ids;
    for (const PendingTrashMove& move : moves) ids.push_back(move.video_id);
    return ids;
}

// What the move of each clip needs, noted before any file moves.
Result<std::vector<PendingTrashMove>> planMoves(const std::vector<TrashedClip>& clips,
                                                const std::string& clipFolder) {
    using Answer = Result<std::vector<PendingTrashMove>>;
    std::vector<PendingTrashMove> moves;
    for (const TrashedClip& clip : clips) {
        // One path outside the clip folder fails the whole plan, while there is still nothing to
        // undo.
        const auto path = clipPathInsideFolder(clipFolder, clip.file_path);
        if (!path) return Answer::fail(clip.file_path + " is not in the clip folder");
        const auto identity = identityOf(*path);
        // A file whose identity cannot be read is noted as device 0, inode 0 instead of failing
        // the plan.
        moves.push_back({clip.video_id, *path,
                         identity ? static_cast<int64_t>(identity->device) : 0,
                         identity ? static_cast<int64_t>(identity->inode) : 0});
    }
    return Answer::ok(std::move(moves));
}

FileIdentity identityNoted(const PendingTrashMove& move) {
    return FileIdentity{static_cast<dev_t>(move.device), static_cast<ino_t>(move.inode)};
}

// Where the noted file lies now: still at its path (not moved yet: it moves
// now), in the Trash (moved), or neither (gone since: nothing to record).
Result<std::optional<TrashPlace>> finishMove(const PendingTrashMove& move) {
    using Answer = Result<std::optional<TrashPlace>>;
    const FileIdentity noted = identityNoted(move);
    const auto now = identityOf(move.path);
    // Both numbers must match, not just the path. If inode 100 was noted and the path now holds
    // inode 200, that is another file: it stays put and the noted one is looked for in the Trash.
    if (now && now->device == noted.device && now->inode == noted.inode) {
        dropInfoLeftBehind(move.path);
        auto place = moveToTrash(move.path);
        if (!place) return Answer::fail(*place.error);
        return Answer::ok(place.value);
    }
    return Answer::ok(findInTrash(move.path, noted));
}

}  // namespace

Result<std::vector<int64_t>> moveClipsToTrash(Library& library, const std::string& clipFolder,
                                              const std::vector<int64_t>& videoIds) {
    using Answer = Result<std::vector<int64_t>>;
    std::lock_guard one(trashMoves);
    auto clips = clipsToTrash(library, videoIds);
    if (!clips) return Answer::fail(*clips.error);
    auto moves = planMoves(clips.value, clipFolder);
    if (!moves) return Answer::fail(*moves.error);
    if (Error error = noteTrashMoves(library, moves.value)) return Answer::fail(*error);

    std::vector<TrashedClip> moved;
    std::vector<std::string> movedPaths;
    // Captures by reference, so it sees the files moved up to the call. If the third of three
    // clips fails, two files go back but all three notes are dropped.
    auto putBack = [&](const std::string& problem) {
        undoMoves(moved, movedPaths);
        dropTrashMoves(library, idsOf(moves.value));
        return Answer::fail(problem);
    };
    // planMoves gives exactly one entry per clip in the same order, so index i means the same clip
    // in both lists.
    for (size_t i = 0; i < clips.value.size(); ++i) {
        TrashedClip clip = clips.value[i];
        const std::string& path = moves.value[i].path;
        auto place = moveToTrash(path);
        if (!place) return putBack(*place.error);
        clip.trash_file = place.value.file;
        clip.trash_info = place.value.info;
        // Added only once its file has moved, so an undo never touches a clip that stayed in
        // place.
        moved.push_back(std::move(clip));
        movedPaths.push_back(path);
    }
    if (Error error = recordTrashedClips(library, moved)) return putBack(*error);
    std::vector<int64_t> ids;
    for (const TrashedClip& clip : moved) ids.push_back(clip.video_id);
    return Answer::ok(std::move(ids));
}

Error finishInterruptedTrashMoves(Library& library) {
    std::lock_guard one(trashMoves);
    auto pending = pendingTrashMoves(library);
    if (!pending) return pending.error;
    if (pending.value.empty()) return std::nullopt;

    std::vector<TrashedClip> moved;
    std::vector<std::string> movedPaths;
    for (const PendingTrashMove& move : pending.value) {
        auto place = finishMove(move);
        if (!place) {
            // All or nothing, as when the move first ran.
            undoMoves(moved, movedPaths);
            logLine("put back " + std::to_string(moved.size()) +
                    " clips of an interrupted move to the Trash: " + *place.error);
            // The notes go even though the move failed, so the next start does not try it again;
            // the failure itself appears only in the log.
            return dropTrashMoves(library, idsOf(pending.value));
        }
        // A file found in neither place is not recorded, but its note is still dropped at the end
        // with the rest.
        if (!place.value) continue;
        // The library path is left empty here; an undo takes its target from movedPaths.
        moved.push_back({move.video_id, "", place.value->file, place.value->info});
        movedPaths.push_back(move.path);
    }
    // Returns before the notes are dropped, so they still describe the files now in the Trash.
    if (Error error = recordTrashedClips(library, moved)) return error;
    logLine("finished an interrupted move of " + std::to_string(moved.size()) +
            " clips to the Trash");
    return dropTrashMoves(library, idsOf(pending.value));
}

Result<std::string> restoreClipsFromTrash(Library& library, const std::string& clipFolder,
                                          const std::vector<int64_t>& videoIds) {
    std::lock_guard one(trashMoves);
    auto clips = trashedClips(library, videoIds);
    if (!clips) return Result<std::string>::fail(*clips.error);

    std::vector<int64_t> restored;
    std::string stillThere;
    for (const TrashedClip& clip : clips.value) {
        const TrashPlace place{clip.trash_file, clip.trash_info};
        const auto path = clipPathInsideFolder(clipFolder, clip.file_path);
        // Unlike the move to the Trash, this is not all or nothing: a clip that fails is passed
        // over and the rest still come back.
        if (path && !restoreFromTrash(place, *path)) {
            restored.push_back(clip.video_id);
        } else if (stillThere.empty()) {
            // Only the first failing clip's folder is kept for the answer.
            stillThere = trashFolderOf(place);
        }
    }
    if (Error error = forgetTrashedClips(library, restored)) return Result<std::string>::fail(*error);
    return Result<std::string>::ok(stillThere);
}

}  // namespace tessel
