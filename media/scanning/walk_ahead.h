#pragma once

#include <functional>
#include <string>

#include "core/error.h"
#include "media/scanning/folder_walk.h"

namespace tessel {

// walkFolder on a thread of its own, its entries visited on the caller's
// thread in the same order and with the same facts. A scan spends about as
// long asking each file's size and time as on its own work on the entry: run
// side by side they take little more than the longer of the two. `examine`
// runs on the walk's thread; `visit` on the caller's. The walk keeps at most
// a few thousand entries ahead.
Error walkFolderAhead(const std::string& root, const std::function<void(const WalkEntry&)>& visit,
                      const std::function<bool(const std::string&)>& examine = nullptr);

}  // namespace tessel
