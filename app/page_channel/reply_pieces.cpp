/*
 * Scans a JSON array once, tracking nesting depth and strings, to find the commas between
 * top-level elements where the text can be cut.
 */
#include "app/page_channel/reply_pieces.h"

namespace tessel {

std::vector<std::size_t> replyPieceStarts(std::string_view json, std::size_t pieceBytes) {
    std::vector<std::size_t> starts{0};
    // An empty text passes the size test, so front() and back() never see one.
    if (json.size() <= pieceBytes || json.front() != '[' || json.back() != ']') return starts;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                ++depth;
                break;
            case ']':
            case '}':
                --depth;
                break;
            case ',':
                // With pieceBytes 3, "[1,2,3]" is cut at 3 only: the second comma would end a
                // two-byte piece.
                if (depth == 1 && i + 1 - starts.back() >= pieceBytes) starts.push_back(i + 1);
                break;
            default:
                break;
        }
    }
    return starts;
}

}  // namespace tessel
