#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/bridge/json_pieces.h"

namespace tessel {

// The offsets at which the pieces of a finished JSON text begin (a result
// not written in pieces; see json_pieces.h). A text no longer
// than pieceBytes, or one that is not an array from its first byte to its
// last, is one piece: {0}. Otherwise each piece but the last holds at least
// pieceBytes (or one element, when that is longer) and ends with the comma
// after its last element; the first begins with "[", the last ends with "]".
std::vector<std::size_t> replyPieceStarts(std::string_view json,
                                          std::size_t pieceBytes = kReplyPieceBytes);

}  // namespace tessel
