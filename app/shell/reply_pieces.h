#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tessel {

// A long list reaches the page faster in slices than as one string: the
// page parses one slice while the next is on its way, and no single string
// is large enough to cost a full collection on either side. The slices are
// cut right after the commas between the array's elements, so each holds
// whole elements and together they are the text, byte for byte.
constexpr std::size_t kReplyPieceBytes = std::size_t(1) << 20;

// The offsets at which the pieces of a JSON text begin. A text no longer
// than pieceBytes, or one that is not an array from its first byte to its
// last, is one piece: {0}. Otherwise each piece but the last holds at least
// pieceBytes (or one element, when that is longer) and ends with the comma
// after its last element; the first begins with "[", the last ends with "]".
std::vector<std::size_t> replyPieceStarts(std::string_view json,
                                          std::size_t pieceBytes = kReplyPieceBytes);

}  // namespace tessel
