/*
 * Runs a list's query and appends each row's JSON to the pieces as the row is read.
 */
#include "app/service/clip_list_query.h"

#include "app/service/json_text.h"

namespace tessel {

Result<std::string> writeJsonPieces(const ClipListQuery& list, JsonArrayPieces& pieces) {
    Error error =
        forEachVideo(*list.library, list.query, list.urlFor, [&](const Video& video) -> Error {
            // Checked before the row is written; the error returned here becomes the list's
            // failure.
            if (pieces.stopped()) return "the clip list is no longer wanted";
            appendVideoJson(pieces.nextElement(), video);
            return std::nullopt;
        });
    if (error) return Result<std::string>::fail(*error);
    return Result<std::string>::ok(pieces.finish("null"));
}

}  // namespace tessel
