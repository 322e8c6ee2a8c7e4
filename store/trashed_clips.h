#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "store/library.h"

namespace tessel {

// A clip whose file went to the desktop's Trash: where the file and its
// .trashinfo lie there, so that the move can be undone. Kept in a table of
// its own beside the library's five.
struct TrashedClip {
    int64_t video_id = 0;
    std::string file_path;   // relative to the clip folder, as the library has it
    std::string trash_file;  // the file in the Trash
    std::string trash_info;  // its .trashinfo
};

// A clip about to go to the Trash, noted before its file moves so that a
// move cut short (the program killed) is found at the next start: the file
// by its path and, once moved, by its identity in the Trash.
struct PendingTrashMove {
    int64_t video_id = 0;
    std::string path;  // the whole path of the file before it moved
    int64_t device = 0;
    int64_t inode = 0;
};

// The clips' paths relative to the clip folder, for the ids that name a clip.
Result<std::vector<TrashedClip>> clipsToTrash(Library& library, const std::vector<int64_t>& videoIds);

// Notes the moves about to be made, in one transaction.
Error noteTrashMoves(Library& library, const std::vector<PendingTrashMove>& moves);

// The moves noted and never finished nor put back.
Result<std::vector<PendingTrashMove>> pendingTrashMoves(Library& library);

// Forgets noted moves whose files were put back.
Error dropTrashMoves(Library& library, const std::vector<int64_t>& videoIds);

// Marks the clips unplayable and remembers where their files went, in one
// transaction; their noted moves are done with.
Error recordTrashedClips(Library& library, const std::vector<TrashedClip>& clips);

// What was remembered for the ids, those that have a record.
Result<std::vector<TrashedClip>> trashedClips(Library& library, const std::vector<int64_t>& videoIds);

// Makes the clips playable again and forgets their Trash places, in one
// transaction.
Error forgetTrashedClips(Library& library, const std::vector<int64_t>& videoIds);

}  // namespace tessel
