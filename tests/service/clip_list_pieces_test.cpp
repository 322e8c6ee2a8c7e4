#include <string>
#include <vector>

#include "app/service/json_text.h"
#include "media/clip_url.h"
#include "store/videos.h"
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

// A clip list long enough for several pieces, written while it is read.
class ClipListPieces : public ServiceTest {
  protected:
    // Adds count playable clips in one transaction, with titles a careless
    // cut would stumble on, and text beyond ASCII and not UTF-8 at all.
    void addClips(int count) {
        ASSERT_EQ(library->transaction([&](Library::Connection& connection) -> Error {
            for (int i = 0; i < count; ++i) {
                std::string title = i % 3 == 0   ? "夏の海, \"quoted\" ], } \\"
                                    : i % 3 == 1 ? "plain title " + std::string(150, 'x')
                                                 : "bad \xff byte [{,}]";
                const std::string path = "folder, [a]/clip " + std::to_string(i) + ".mp4";
                if (Error e = connection.exec(
                        "INSERT INTO videos (title, file_path, can_play, quality_score, "
                        "created_at) VALUES (?, ?, 1, ?, ?)",
                        {title, path, int64_t(i % 6), int64_t(i)}))
                    return e;
            }
            return std::nullopt;
        }),
                  std::nullopt);
    }

    struct Streamed {
        std::vector<std::string> pieces;  // handed on while writing
        CallOutcome outcome;              // the last piece, or the failure
    };

    Streamed streamed(const std::string& method, const json& args, int acceptPieces = 1 << 30) {
        Streamed result;
        result.outcome = registry.call("AppService", method, args, [&](std::string piece) {
            result.pieces.push_back(std::move(piece));
            return static_cast<int>(result.pieces.size()) < acceptPieces;
        });
        return result;
    }

    std::string wholeListText() {
        auto videos = getVideoList(*library, clipUrlBuilder(config->effectivePort()));
        EXPECT_EQ(videos.error, std::nullopt);
        return videoListJson(videos.value);
    }
};

TEST_F(ClipListPieces, PiecesJoinedAreTheListTextByteForByte) {
    addClips(12000);
    const std::string text = wholeListText();
    ASSERT_GT(text.size(), 2 * kReplyPieceBytes);
    const struct {
        const char* method;
        json args;
    } cases[] = {{"GetVideoList", json::array()},
                 {"GetFilteredVideos", json::array({json::array(), 0})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        Streamed got = streamed(c.method, c.args);
        ASSERT_EQ(got.outcome.error, std::nullopt);
        ASSERT_GE(got.pieces.size(), 2u);
        std::string joined;
        for (const std::string& piece : got.pieces) {
            EXPECT_GE(piece.size(), kReplyPieceBytes);
            EXPECT_EQ(piece.back(), ',');
            joined += piece;
        }
        joined += got.outcome.resultJson;
        EXPECT_EQ(joined, text);
        // Called without a taker, the same text comes whole.
        EXPECT_EQ(call(c.method, c.args).text, text);
    }
}

// A short list and an empty one come whole, as before.
TEST_F(ClipListPieces, ShortAndEmptyListsComeWhole) {
    Streamed none = streamed("GetVideoList", json::array());
    EXPECT_TRUE(none.pieces.empty());
    EXPECT_EQ(none.outcome.resultJson, "null");
    addClips(20);
    Streamed some = streamed("GetVideoList", json::array());
    EXPECT_TRUE(some.pieces.empty());
    EXPECT_EQ(some.outcome.resultJson, wholeListText());
}

// A row that cannot be read after the first pieces went out fails the call
// with the same text as when the whole list is written at once.
TEST_F(ClipListPieces, AnUnreadableRowAfterTheFirstPiecesFailsTheCall) {
    addClips(12000);
    sql("UPDATE videos SET vertical_screen = 'tall' WHERE created_at = 11000");
    Streamed got = streamed("GetVideoList", json::array());
    EXPECT_GE(got.pieces.size(), 1u);
    ASSERT_TRUE(got.outcome.error.has_value());
    EXPECT_EQ(got.outcome.error, call("GetVideoList").error);
    EXPECT_EQ(*got.outcome.error,
              "cannot read column vertical_screen value \"tall\" as an integer");
}

// A taker that wants no more stops the query: no further piece is written.
TEST_F(ClipListPieces, ATakerThatWantsNoMoreStopsTheQuery) {
    addClips(12000);
    Streamed got = streamed("GetVideoList", json::array(), 1);
    EXPECT_EQ(got.pieces.size(), 1u);
    EXPECT_TRUE(got.outcome.error.has_value());
}

}  // namespace
}  // namespace tessel::testing
