#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "media/pictures/preview_tiles.h"

namespace tessel {

// How the picture-making child hands a preview sheet's pictures to the
// program on its standard output:
//   "tiles WIDTH HEIGHT COUNT SECONDS\n" and COUNT*WIDTH*HEIGHT*3 bytes of RGB
//   "error TEXT\n" when they cannot be made
// The times are not sent: they follow from the length (previewMoments).
std::string encodeTilesAnswer(const Result<PreviewTiles>& tiles);

// Reads what the child wrote. The child ran hostile input: a size other than
// the sheet's, a count that does not fit the length, or a short or long
// answer is refused.
Result<PreviewTiles> decodeTilesAnswer(std::string_view answer);

// The most bytes a well-behaved child writes.
size_t maxTilesAnswerSize();

}  // namespace tessel
