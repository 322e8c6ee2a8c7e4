#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tessel {

// A long list reaches the page faster in slices than as one string: the
// page parses one slice while the next is on its way, and no single string
// is large enough to cost a full collection on either side. The slices are
// cut right after the commas between the array's elements, so each holds
// whole elements and together they are the text, byte for byte.
constexpr std::size_t kReplyPieceBytes = std::size_t(1) << 20;

// Takes one piece of a result's text as soon as it is written, on the
// writing thread. Returns false when nobody wants the rest: the writer then
// stops.
using PieceTaker = std::function<bool(std::string piece)>;

// Writes a JSON array element by element and hands its text on in pieces
// while it grows, so that the first elements travel while the last are
// still being read. Each piece but the last holds at least pieceBytes (or
// one element, when that is longer) and ends with the comma after its last
// element; the first begins with "[". The pieces are the ones
// replyPieceStarts cuts from the whole text. Without a taker the whole text
// stays here, as one piece.
class JsonArrayPieces {
  public:
    explicit JsonArrayPieces(PieceTaker taker = {}, std::size_t pieceBytes = kReplyPieceBytes);

    // Starts the next element ("[" or "," written) and returns the text to
    // append its JSON to; a full piece is handed on first.
    std::string& nextElement();

    // The taker wants no more: stop writing (checked between elements).
    bool stopped() const { return stopped_; }

    // Ends the array and returns what has not been handed on: the last
    // piece. An array with no elements is whenEmpty instead.
    std::string finish(std::string_view whenEmpty = "[]");

    // Whether any piece went to the taker.
    bool handedOn() const { return handedOn_; }

  private:
    PieceTaker taker_;
    std::size_t pieceBytes_;
    std::string text_;
    bool started_ = false;
    bool handedOn_ = false;
    bool stopped_ = false;
};

}  // namespace tessel
