#pragma once

#include <string>

#include "app/bridge/json_pieces.h"
#include "core/error.h"
#include "store/library.h"
#include "store/videos.h"

namespace tessel {

// A clip list as an operation's result: the query, not yet run. The
// registry runs it while it writes the list's JSON text, handing the text on
// piece by piece, so the first records are on their way to the page while
// the last are still being read.
struct ClipListQuery {
    Library* library = nullptr;
    ComposedQuery query;
    ClipUrlBuilder urlFor;
};

// Runs the query and writes the list's JSON text as videoListJson writes the
// same rows (null when no row comes), returning the part not handed on. A
// row that cannot be read fails the list; so does a taker that wants no
// more pieces, at the next row.
Result<std::string> writeJsonPieces(const ClipListQuery& list, JsonArrayPieces& pieces);

}  // namespace tessel
