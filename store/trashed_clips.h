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

// The clips' paths relative to the clip folder, for the ids that name a clip.
Result<std::vector<TrashedClip>> clipsToTrash(Library& library, const std::vector<int64_t>& videoIds);

// Marks the clips unplayable and remembers where their files went, in one
// transaction.
Error recordTrashedClips(Library& library, const std::vector<TrashedClip>& clips);

// What was remembered for the ids, those that have a record.
Result<std::vector<TrashedClip>> trashedClips(Library& library, const std::vector<int64_t>& videoIds);

// Makes the clips playable again and forgets their Trash places, in one
// transaction.
Error forgetTrashedClips(Library& library, const std::vector<int64_t>& videoIds);

}  // namespace tessel
