/*
 * Checks where the text of a JSON array may be cut. replyPieceStarts() gives the offset at which
 * each piece begins, piecesOf() turns the offsets into texts, and parsePiece() reads a piece back
 * as an array of its own. Joined, the pieces must be the text byte for byte, and parsed one after
 * another they must give the same elements in the same order.
 */
#include "app/page_channel/reply_pieces.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tessel {
namespace {

// A piece ends where the next one starts, the last at the end of the text: with starts 0 and 3,
// "[1,2]" becomes "[1," and "2]".
std::vector<std::string> piecesOf(const std::string& text, std::size_t pieceBytes) {
    const auto starts = replyPieceStarts(text, pieceBytes);
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        pieces.push_back(text.substr(starts[i], end - starts[i]));
    }
    return pieces;
}

// What the page does with a piece: the elements between the brackets or
// before the trailing comma, parsed as one array.
nlohmann::ordered_json parsePiece(const std::string& piece, bool first) {
    // The first piece loses its opening bracket and its last character, a later one only its last:
    // "[1," and "2]" become "[1]" and "[2]".
    return nlohmann::ordered_json::parse(
        "[" + piece.substr(first ? 1 : 0, piece.size() - (first ? 2 : 1)) + "]");
}

// Elements whose strings hold what a careless cut would take for the end of
// an element: commas, brackets, braces, escaped quotes, a backslash right
// before the closing quote, and text beyond ASCII.
nlohmann::ordered_json trickyList(int count) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
        // The tags put commas and brackets below the top level as well, where no cut may fall.
        list.push_back(
            nlohmann::ordered_json{{"id", i},
                                   {"title", i % 3 ? "a, ], }, [ {" : "夏の海 \"quoted\" \\"},
                                   {"tags", {1, 2, {{"k", "],"}}}},
                                   {"url", nullptr}});
    }
    return list;
}

TEST(ReplyPieces, ShortTextsAndTextsThatAreNoArrayStayWhole) {
    const std::string object = nlohmann::ordered_json{{"list", trickyList(50)}}.dump();
    // Valid JSON, but it does not begin with the bracket, and so stays whole.
    const std::string spaced = " " + trickyList(50).dump();
    const struct {
        std::string text;
        std::size_t pieceBytes;
    } cases[] = {{"[]", 1},
                 {trickyList(50).dump(), 1 << 20},
                 {object, 64},
                 {spaced, 64},
                 {"\"a long string, with commas, that is no list\"", 8},
                 {"null", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(replyPieceStarts(c.text, c.pieceBytes), std::vector<std::size_t>{0}) << c.text;
}

TEST(ReplyPieces, PiecesHoldWholeElementsAndTogetherAreTheText) {
    const nlohmann::ordered_json list = trickyList(200);
    const std::string text = list.dump();
    // The text is over 13,000 bytes long, so even the largest size here gives more than one piece.
    for (std::size_t pieceBytes : {1, 64, 1000, 5000}) {
        const auto pieces = piecesOf(text, pieceBytes);
        ASSERT_GT(pieces.size(), 1u) << pieceBytes;
        std::string joined;
        nlohmann::ordered_json parsed = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const bool last = i + 1 == pieces.size();
            joined += pieces[i];
            EXPECT_EQ(pieces[i].back(), last ? ']' : ',') << pieceBytes << " piece " << i;
            if (!last) {
                // A piece is cut at the first element end that reaches the size; the last piece
                // takes what remains and may be shorter.
                EXPECT_GE(pieces[i].size(), pieceBytes);
            }
            for (auto& element : parsePiece(pieces[i], i == 0)) parsed.push_back(element);
        }
        EXPECT_EQ(joined, text) << pieceBytes;
        EXPECT_EQ(parsed, list) << pieceBytes;
    }
}

TEST(ReplyPieces, AnElementLongerThanAPieceIsAPieceOfItsOwn) {
    const std::string text = trickyList(10).dump();
    // Each element is longer than one byte, so every one of the ten ends a piece, and none is
    // split.
    EXPECT_EQ(piecesOf(text, 1).size(), 10u);
}

}  // namespace
}  // namespace tessel
