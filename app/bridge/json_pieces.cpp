#include "app/bridge/json_pieces.h"

#include <utility>

namespace tessel {

JsonArrayPieces::JsonArrayPieces(PieceTaker taker, std::size_t pieceBytes)
    : taker_(std::move(taker)), pieceBytes_(pieceBytes) {
    // Pieces are handed on near this size: growing the text to it copies
    // every byte again, in a list of a hundred thousand records.
    if (taker_) text_.reserve(pieceBytes_ + pieceBytes_ / 8);
}

std::string& JsonArrayPieces::nextElement() {
    if (!started_) {
        started_ = true;
        text_.push_back('[');
        return text_;
    }
    text_.push_back(',');
    if (taker_ && !stopped_ && text_.size() >= pieceBytes_) {
        std::string piece = std::move(text_);
        text_ = std::string();
        // The next piece will be about as long as this one.
        text_.reserve(piece.size() + piece.size() / 8);
        handedOn_ = true;
        stopped_ = !taker_(std::move(piece));
    }
    return text_;
}

std::string JsonArrayPieces::finish(std::string_view whenEmpty) {
    if (!started_) return std::string(whenEmpty);
    text_.push_back(']');
    return std::move(text_);
}

}  // namespace tessel
