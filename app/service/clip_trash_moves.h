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
// Answers the ids moved.
Result<std::vector<int64_t>> moveClipsToTrash(Library& library, const std::string& clipFolder,
                                              const std::vector<int64_t>& videoIds);

// Brings the clips' files back from the Trash and makes their rows playable.
// Answers "" when every file came back, else the Trash folder where those
// that could not come back still lie.
Result<std::string> restoreClipsFromTrash(Library& library, const std::string& clipFolder,
                                          const std::vector<int64_t>& videoIds);

}  // namespace tessel
