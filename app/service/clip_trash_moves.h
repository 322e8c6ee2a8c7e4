#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "store/library.h"

namespace tessel {

// Moves the clips' files from the clip folder to the desktop's Trash and
// marks their rows unplayable; the rows stay. All or nothing: when one file
// cannot go, those already moved come back and the library is not touched.
// Each move is noted in the library before its file moves. Answers the ids
// moved.
Result<std::vector<int64_t>> moveClipsToTrash(Library& library, const std::string& clipFolder,
                                              const std::vector<int64_t>& videoIds);

// Finishes the moves to the Trash that the program was stopped in (killed,
// the machine off), at the next start: files not yet moved go too and every
// clip is recorded, so that they can come back as any trashed clip; when one
// cannot go, all come back.
Error finishInterruptedTrashMoves(Library& library);

// Brings the clips' files back from the Trash and makes their rows playable.
// Answers "" when every file came back, else the Trash folder where those
// that could not come back still lie.
Result<std::string> restoreClipsFromTrash(Library& library, const std::string& clipFolder,
                                          const std::vector<int64_t>& videoIds);

}  // namespace tessel
