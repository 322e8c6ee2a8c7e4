/*
 * Moves clip files to the Trash and back, keeping the library's records in step with the files.
 * Both directions handle the files first and write to the library once, after the loop. Moving out
 * is all or nothing, while restoring keeps whatever succeeded and reports a folder for the rest.
 */
#include "app/service/clip_trash_moves.h"

#include <optional>

#include "media/clip_location.h"
#include "media/trash/clip_trash.h"
#include "store/trashed_clips.h"

namespace tessel {
namespace {

// Puts back what this call moved before it failed.
void undoMoves(const std::vector<TrashedClip>& moved, const std::string& clipFolder) {
    for (const TrashedClip& clip : moved) {
        if (auto path = clipPathInsideFolder(clipFolder, clip.file_path))
            restoreFromTrash(TrashPlace{clip.trash_file, clip.trash_info}, *path);
    }
}

}  // namespace

Result<std::vector<int64_t>> moveClipsToTrash(Library& library, const std::string& clipFolder,
                                              const std::vector<int64_t>& videoIds) {
    using Answer = Result<std::vector<int64_t>>;
    auto clips = clipsToTrash(library, videoIds);
    if (!clips) return Answer::fail(*clips.error);

    std::vector<TrashedClip> moved;
    // A copy, because the Trash locations are filled in below and undoMoves needs them to find the
    // file again.
    for (TrashedClip clip : clips.value) {
        const auto path = clipPathInsideFolder(clipFolder, clip.file_path);
        auto place = path ? moveToTrash(*path)
                          : Result<TrashPlace>::fail(clip.file_path + " is not in the clip folder");
        if (!place) {
            // If the third of three clips fails, moved holds the first two; they go back and no
            // row has changed.
            undoMoves(moved, clipFolder);
            return Answer::fail(*place.error);
        }
        clip.trash_file = place.value.file;
        clip.trash_info = place.value.info;
        moved.push_back(std::move(clip));
    }
    if (Error error = recordTrashedClips(library, moved)) {
        undoMoves(moved, clipFolder);
        return Answer::fail(*error);
    }
    std::vector<int64_t> ids;
    for (const TrashedClip& clip : moved) ids.push_back(clip.video_id);
    return Answer::ok(std::move(ids));
}

Result<std::string> restoreClipsFromTrash(Library& library, const std::string& clipFolder,
                                          const std::vector<int64_t>& videoIds) {
    auto clips = trashedClips(library, videoIds);
    if (!clips) return Result<std::string>::fail(*clips.error);

    std::vector<int64_t> restored;
    std::string stillThere;
    for (const TrashedClip& clip : clips.value) {
        const TrashPlace place{clip.trash_file, clip.trash_info};
        const auto path = clipPathInsideFolder(clipFolder, clip.file_path);
        // A false result means the file came back. Only those ids reach forgetTrashedClips, so a
        // clip that stayed behind is not forgotten.
        if (path && !restoreFromTrash(place, *path)) {
            restored.push_back(clip.video_id);
        } else if (stillThere.empty()) {
            // Keeps the first folder only, even when clips remain in several.
            stillThere = trashFolderOf(place);
        }
    }
    if (Error error = forgetTrashedClips(library, restored)) return Result<std::string>::fail(*error);
    return Result<std::string>::ok(stillThere);
}

}  // namespace tessel
