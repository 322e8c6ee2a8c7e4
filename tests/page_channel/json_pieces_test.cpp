#include "app/bridge/json_pieces.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/page_channel/reply_pieces.h"

namespace tessel {
namespace {

// Elements whose strings hold what a careless cut would take for the end of
// an element: commas, brackets, braces, escaped quotes, a backslash right
// before the closing quote, and text beyond ASCII; every seventh is long.
nlohmann::ordered_json trickyElement(int i) {
    std::string title = i % 3 ? "a, ], }, [ {" : "夏の海 \"quoted\" \\";
    if (i % 7 == 0) title += std::string(300, i % 2 ? ',' : '\xe4');
    return nlohmann::ordered_json{
        {"id", i}, {"title", title}, {"tags", {1, 2, {{"k", "],"}}}}, {"url", nullptr}};
}

struct Written {
    std::vector<std::string> handedOn;
    std::string rest;
};

// Writes count elements through the piece writer, as a result type does.
Written writeList(int count, std::size_t pieceBytes) {
    Written written;
    JsonArrayPieces pieces(
        [&](std::string piece) {
            written.handedOn.push_back(std::move(piece));
            return true;
        },
        pieceBytes);
    for (int i = 0; i < count; ++i)
        pieces.nextElement() +=
            trickyElement(i).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    written.rest = pieces.finish("null");
    return written;
}

// The pieces written while the list grows are the ones cut from the whole
// text: joined they are the text, and each but the last ends right after a
// comma between two elements.
TEST(JsonArrayPieces, PiecesAreTheCutsOfTheWholeText) {
    const struct {
        int count;
        std::size_t pieceBytes;
    } cases[] = {{1, 1},      {2, 1},         {200, 1},       {200, 64},   {200, 1000},
                 {200, 5000}, {200, 1 << 20}, {3000, 100000}, {3000, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " elements, pieces of " +
                     std::to_string(c.pieceBytes));
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (int i = 0; i < c.count; ++i) list.push_back(trickyElement(i));
        const std::string text =
            list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

        const Written written = writeList(c.count, c.pieceBytes);
        std::vector<std::string> pieces = written.handedOn;
        pieces.push_back(written.rest);

        std::string joined;
        for (const auto& piece : pieces) joined += piece;
        EXPECT_EQ(joined, text);

        const auto starts = replyPieceStarts(text, c.pieceBytes);
        ASSERT_EQ(pieces.size(), starts.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].back(), i + 1 < pieces.size() ? ',' : ']') << "piece " << i;
            // What the page parses of a piece: its elements, whole.
            const std::string inside =
                pieces[i].substr(i == 0 ? 1 : 0, pieces[i].size() - (i == 0 ? 2 : 1));
            EXPECT_TRUE(nlohmann::json::accept("[" + inside + "]")) << "piece " << i;
            if (i > 0) {
                EXPECT_EQ(starts[i], starts[i - 1] + pieces[i - 1].size());
            }
        }
    }
}

TEST(JsonArrayPieces, NoElementsAndNoTaker) {
    EXPECT_EQ(writeList(0, 1).rest, "null");
    EXPECT_TRUE(writeList(0, 1).handedOn.empty());
    JsonArrayPieces empty;
    EXPECT_EQ(empty.finish(), "[]");

    // Without a taker the whole text stays: one piece, however long.
    JsonArrayPieces whole({}, 1);
    for (int i = 0; i < 100; ++i) whole.nextElement() += std::to_string(i);
    EXPECT_FALSE(whole.handedOn());
    const std::string text = whole.finish();
    EXPECT_EQ(nlohmann::json::parse(text).size(), 100u);
}

// A taker that wants no more stops the writer: nothing more is handed on.
TEST(JsonArrayPieces, ATakerThatDeclinesStopsTheWriting) {
    int offered = 0;
    JsonArrayPieces pieces(
        [&](std::string) {
            ++offered;
            return offered < 2;
        },
        16);
    for (int i = 0; i < 100 && !pieces.stopped(); ++i)
        pieces.nextElement() += "\"element " + std::to_string(i) + "\"";
    EXPECT_TRUE(pieces.stopped());
    EXPECT_EQ(offered, 2);
    for (int i = 0; i < 100; ++i) pieces.nextElement() += "1";
    EXPECT_EQ(offered, 2);
}

}  // namespace
}  // namespace tessel
