/*
 * Calls the clip list, filter, rating and orientation methods by name through the service and
 * checks the JSON answers, with a few direct counts on the database. The tests of the first
 * fixture put rows in by SQL or addClip, change some through the service and read them back with
 * GetVideoList. The Filtering fixture builds a fixed library of clips, tags and categories in
 * SetUp, and its test only reads from it, so its cases can run in any order. Rating cases are
 * different: each row relies on the value the row before it left.
 */
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

class ClipOperations : public ServiceTest {};

// A list without rows is JSON null, not an empty array, from both list methods.
TEST_F(ClipOperations, ListIsNullWithoutPlayableClips) {
    EXPECT_TRUE(ok("GetVideoList").is_null());
    EXPECT_TRUE(ok("GetFilteredVideos", json::array({json::array(), 0})).is_null());
    // With this row the table is no longer empty, yet the answer stays null: what counts is
    // whether a playable row exists.
    addClip("gone.mp4", 100, /*canPlay=*/0);
    EXPECT_TRUE(ok("GetVideoList").is_null());
    addClip("here.mp4", 200);
    json list = ok("GetVideoList");
    ASSERT_TRUE(list.is_array());
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ClipOperations, RowsBecomeRecords) {
    // The created_at values 30, 10 and 20 for ids 1, 2 and 3 make the expected order 2, 3, 1, so a
    // list sorted by id would fail. A NULL title is answered as the file path, while an empty
    // title stays empty. NULL orientation and rating are answered as 0, and the orientation 7
    // passes through unchanged.
    sql("INSERT INTO videos (id, title, file_path, vertical_screen, quality_score, can_play, "
        "created_at) VALUES "
        "(1, NULL, 'a/no title.mp4', NULL, NULL, 1, 30),"
        "(2, '', 'empty.mkv', 1, 5, 1, 10),"
        "(3, 'Named', 'named.webm', 7, 2, 1, 20)");
    // Both sides are parsed JSON, so the order of the records counts but the order of keys within
    // a record does not.
    const json expected = json::parse(R"([
        {"id":2,"title":"","file_path":"empty.mkv","vertical_screen":1,"quality_score":5,"can_play":1,
         "url":"http://127.0.0.1:19790/video/empty.mkv"},
        {"id":3,"title":"Named","file_path":"named.webm","vertical_screen":7,"quality_score":2,"can_play":1,
         "url":"http://127.0.0.1:19790/video/named.webm"},
        {"id":1,"title":"a/no title.mp4","file_path":"a/no title.mp4","vertical_screen":0,"quality_score":0,
         "can_play":1,"url":"http://127.0.0.1:19790/video/a/no%20title.mp4"}])");
    EXPECT_EQ(ok("GetVideoList"), expected);
}

TEST_F(ClipOperations, UrlsEscapeSegmentsAndUseTheEffectivePort) {
    struct Case {
        std::string settings;
        std::string filePath;
        std::string url;
    };
    // Ports 0 and 70000 lie outside the usable range and fall back to 19790, while 65535 is still
    // taken as it is. Slashes separate segments and stay, even doubled as in a//b.mp4. Within a
    // segment the bytes are percent-encoded: ü is two bytes in UTF-8 and becomes %C3%BC, and a
    // literal % becomes %25.
    const Case cases[] = {
        {"server:\n    port: 0\n", "my clip #1.mp4",
         "http://127.0.0.1:19790/video/my%20clip%20%231.mp4"},
        {"server:\n    port: 70000\n", "dir one/sub#2/x?.mp4",
         "http://127.0.0.1:19790/video/dir%20one/sub%232/x%3F.mp4"},
        {"server:\n    port: 8080\n", "ünï/100%.avi",
         "http://127.0.0.1:8080/video/%C3%BCn%C3%AF/100%25.avi"},
        {"server:\n    port: 65535\n", "a//b.mp4", "http://127.0.0.1:65535/video/a//b.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filePath);
        start(c.settings);
        // Index 0 below must be this case's clip, so rows from earlier cases have to go first.
        sql("DELETE FROM videos");
        addClip(c.filePath, 1);
        EXPECT_EQ(ok("GetVideoList").at(0).at("url"), c.url);
        EXPECT_EQ(ok("GetFilteredVideos", json::array({json::array(), 0})).at(0).at("url"), c.url);
    }
    // A changed port shows in the next list.
    ok("SetServerPort", {4321});
    // The clip of the last case is still the only row. No restart lies between the port change and
    // this list, so the port cannot be fixed at start.
    EXPECT_EQ(ok("GetVideoList").at(0).at("url"), "http://127.0.0.1:4321/video/a//b.mp4");
}

TEST_F(ClipOperations, QualityBoundsAndOrientation) {
    const int64_t clip = addClip("c.mp4", 1, 1, 3);
    struct Case {
        int64_t score;
        Error error;
        int64_t stored;
    };
    // The rows build on each other: the first two are refused and leave the initial 3, and the
    // last is refused and leaves the 5 stored just before. INT64_MIN has 32 zero low bits, so a
    // score cut down to 32 bits before the check would pass as 0.
    const Case cases[] = {{-1, "quality score must be between 0 and 5", 3},
                          {6, "quality score must be between 0 and 5", 3},
                          {0, std::nullopt, 0},
                          {5, std::nullopt, 5},
                          {INT64_MIN, "quality score must be between 0 and 5", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(call("UpdateVideoQuality", {clip, c.score}).error, c.error);
        EXPECT_EQ(ok("GetVideoList").at(0).at("quality_score"), c.stored);
    }
    // Orientation has no bounds, unlike the rating: 2 and -3 are stored as given.
    for (int64_t vertical : {2, 1, 0, -3}) {
        EXPECT_TRUE(ok("UpdateVideoOrientation", {clip, vertical}).is_null());
        EXPECT_EQ(ok("GetVideoList").at(0).at("vertical_screen"), vertical);
    }
    // An id that names no clip succeeds and changes nothing.
    EXPECT_EQ(call("UpdateVideoQuality", {clip + 100, 4}).error, std::nullopt);
    EXPECT_EQ(call("UpdateVideoOrientation", {clip + 100, 1}).error, std::nullopt);
    // Neither call with an unknown id may have inserted a row for it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos"), 1);
}

// Library: clips 1..6 (created in that order); category A (tags red, blue),
// category B (tag wide); "loose" is linked to no category.
class Filtering : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Clip i is created at i * 10 and rated i - 1, so ratings run from 0 for clip 1 to 5 for
        // clip 6, and a minimum of 3 leaves clips 4, 5 and 6.
        for (int i = 1; i <= 6; ++i)
            clip[i] = addClip("clip" + std::to_string(i) + ".mp4", i * 10, 1, i - 1);
        // This clip has the top rating and gets the red tag below, so it would turn up in many
        // cases if a query forgot can_play.
        addClip("unplayable.mp4", 5, 0, 5);
        ok("AddCategory", {"A"});
        ok("AddCategory", {"B"});
        categoryA = count("SELECT id FROM categories WHERE name = 'A'");
        categoryB = count("SELECT id FROM categories WHERE name = 'B'");
        ok("AddTagToCategory", {categoryA, "red"});
        ok("AddTagToCategory", {categoryA, "blue"});
        ok("AddTagToCategory", {categoryB, "wide"});
        // Inserted directly, because AddTagToCategory would link the tag to a category.
        sql("INSERT INTO tags (name) VALUES ('loose')");
        red = tag("red"), blue = tag("blue"), wide = tag("wide"), loose = tag("loose");
        // Pairs of clip number and tag. Clip 3 has all three linked tags, and clip 5 has only the
        // loose one.
        const std::pair<int, int64_t> links[] = {{1, red},  {2, blue}, {2, wide}, {3, red},
                                                 {3, blue}, {3, wide}, {4, wide}, {5, loose},
                                                 {6, red},  {6, wide}};
        for (auto [c, t] : links) ok("AddTagToVideo", {clip[c], t});
        sql("INSERT INTO video_tags (video_id, tag_id) VALUES ((SELECT id FROM videos WHERE "
            "can_play = 0), ?)",
            {red});
    }
    int64_t tag(const std::string& name) {
        return count("SELECT id FROM tags WHERE name = ?", {name});
    }
    std::vector<int64_t> clips(std::initializer_list<int> numbers) {
        std::vector<int64_t> out;
        for (int n : numbers) out.push_back(clip[n]);
        return out;
    }

    // Indexed by clip number from 1, so index 0 stays 0.
    int64_t clip[7]{};
    int64_t categoryA = 0, categoryB = 0;
    int64_t red = 0, blue = 0, wide = 0, loose = 0;
};

TEST_F(Filtering, TermsAndRatings) {
    auto term = [](int64_t category, json tags) {
        return json{{"category_id", category}, {"tag_ids", tags}};
    };
    struct Case {
        std::string name;
        json filters;
        json minRating;
        std::vector<int64_t> expected;
    };
    // Tags within a term are alternatives, while terms and the rating must all hold. Red or blue
    // in A gives 1, 2, 3 and 6; wide in B leaves 2, 3 and 6; a minimum rating of 2 drops clip 2,
    // which is rated 1. Naming A twice, once for red and once for blue, needs both tags and leaves
    // clip 3. A term without tags restricts nothing.
    const Case cases[] = {
        {"no filters", json::array(), 0, clips({1, 2, 3, 4, 5, 6})},
        {"null filters", nullptr, 0, clips({1, 2, 3, 4, 5, 6})},
        {"negative rating", json::array(), -4, clips({1, 2, 3, 4, 5, 6})},
        {"only empty terms",
         json::array({term(categoryA, json::array()), term(categoryB, nullptr)}), 0,
         clips({1, 2, 3, 4, 5, 6})},
        {"rating only", json::array(), 3, clips({4, 5, 6})},
        {"rating five", json::array(), 5, clips({6})},
        {"one term, two tags", json::array({term(categoryA, {red, blue})}), 0, clips({1, 2, 3, 6})},
        {"tag not linked to the term's category", json::array({term(categoryB, {red})}), 0, {}},
        {"tag linked to no category", json::array({term(categoryA, {loose})}), 0, {}},
        {"two terms", json::array({term(categoryA, {red, blue}), term(categoryB, {wide})}), 0,
         clips({2, 3, 6})},
        {"two terms and rating",
         json::array({term(categoryA, {red, blue}), term(categoryB, {wide})}), 2, clips({3, 6})},
        {"empty term among others",
         json::array({term(categoryA, json::array()), term(categoryB, {wide})}), 0,
         clips({2, 3, 4, 6})},
        {"same category twice", json::array({term(categoryA, {red}), term(categoryA, {blue})}), 0,
         clips({3})},
        {"three terms",
         json::array(
             {term(categoryA, {red}), term(categoryA, {red, blue}), term(categoryB, {wide})}),
         1, clips({3, 6})},
        {"unknown category", json::array({term(987654, {red})}), 0, {}},
        {"extra keys ignored",
         json::array({json{{"category_id", categoryB}, {"tag_ids", {wide}}, {"x", "y"}}}), 0,
         clips({2, 3, 4, 6})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json result = ok("GetFilteredVideos", {c.filters, c.minRating});
        if (c.expected.empty()) {
            EXPECT_TRUE(result.is_null()) << result.dump();
        } else {
            EXPECT_EQ(ids(result), c.expected);
        }
    }
    // Compares full records, not just ids, so both methods must fill every field alike.
    EXPECT_EQ(ok("GetFilteredVideos", {json::array(), 0}), ok("GetVideoList"));
}

}  // namespace
}  // namespace tessel::testing
