// Changes to many clips at once, each in one transaction, and their undo.
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

// Checks the calls that change many clips against the table columns and against their own answers.
// An answer names what the call really changed: old values for ratings and portraits, clip ids for
// tags. The tests feed those answers into the opposite call and expect the earlier state back.
// Each test starts from a new library, so the four clips get ids 1 to 4, which is why literal ids
// and clips[n] are mixed freely.
class BulkOperations : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Each rating equals the clip's id, so a list such as 5, 2, 5, 4 shows at once which clips
        // were touched.
        for (int i = 1; i <= 4; ++i) clips.push_back(addClip("c" + std::to_string(i) + ".mp4", i, 1, i));
        ok("AddCategory", {"Mood"});
        ok("AddTagToCategory", {1, "calm"});
        calm = count("SELECT id FROM tags WHERE name = 'calm'");
    }

    // Reads the first column of every row as integers. A failing query fails the test but still
    // returns the rows read so far.
    std::vector<int64_t> column(const std::string& query) {
        std::vector<int64_t> values;
        EXPECT_EQ(library->query(query, {},
                                 [&](const Statement& row) -> Error {
                                     values.push_back(row.columnInt(0));
                                     return std::nullopt;
                                 }),
                  std::nullopt);
        return values;
    }
    std::vector<int64_t> ratings() { return column("SELECT quality_score FROM videos ORDER BY id"); }
    std::vector<int64_t> portraits() { return column("SELECT vertical_screen FROM videos ORDER BY id"); }
    std::vector<int64_t> tagged() {
        return column("SELECT video_id FROM video_tags WHERE tag_id = " + std::to_string(calm) +
                      " ORDER BY video_id");
    }

    std::vector<int64_t> clips;
    int64_t calm = 0;
};

TEST_F(BulkOperations, RatingManyAnswersTheOldRatingsAndTheyPutEveryRatingBack) {
    // No clip has id 999: it is passed over without an error and is missing from the answer.
    const json before = ok("RateVideos", {{clips[0], clips[2], 999}, 5});
    EXPECT_EQ(before, json::parse(R"([{"video_id":1,"value":1},{"video_id":3,"value":3}])"));
    EXPECT_EQ(ratings(), (std::vector<int64_t>{5, 2, 5, 4}));

    // Ids and old values travel as two lists matched by position: clip 1 gets 1, clip 3 gets 3.
    ok("RestoreVideoRatings", {{1, 3}, {1, 3}});
    EXPECT_EQ(ratings(), (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST_F(BulkOperations, PortraitOnManyAndBack) {
    const json before = ok("SetVideosPortrait", {{clips[1], clips[3]}, 1});
    EXPECT_EQ(before, json::parse(R"([{"video_id":2,"value":0},{"video_id":4,"value":0}])"));
    EXPECT_EQ(portraits(), (std::vector<int64_t>{0, 1, 0, 1}));
    ok("RestoreVideoPortraits", {{2, 4}, {0, 0}});
    EXPECT_EQ(portraits(), (std::vector<int64_t>{0, 0, 0, 0}));
}

// A clip changed on its own after the change of many keeps that later
// value when the change of many is undone; the others go back.
TEST_F(BulkOperations, UndoLeavesAloneAClipChangedSince) {
    struct Case {
        const char* change;
        const char* single;
        const char* restore;
        int64_t value;
        int64_t singleValue;
        const char* column;
        std::vector<int64_t> after;
    };
    const Case cases[] = {
        {"RateVideos", "UpdateVideoQuality", "RestoreVideoRatings", 5, 2, "quality_score", {2, 2, 3, 4}},
        {"SetVideosPortrait", "UpdateVideoOrientation", "RestoreVideoPortraits", 1, 0, "vertical_screen",
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // In the rating case the list goes from 1, 2, 3, 4 to 5, 2, 5, 4, the single change makes
        // it 2, 2, 5, 4, and the undo ends at 2, 2, 3, 4.
        const json before = ok(c.change, {{clips[0], clips[2]}, c.value});
        ok(c.single, {clips[0], c.singleValue});
        std::vector<int64_t> ids, values;
        for (const json& old : before) {
            ids.push_back(old["video_id"]);
            values.push_back(old["value"]);
        }
        // The answer holds only the clips put back. The portrait case depends on this check, since
        // clip 1's old value and its later value are both 0 and the column alone could not tell
        // them apart.
        EXPECT_EQ(ok(c.restore, {ids, values}), json({clips[2]}));
        EXPECT_EQ(column(std::string("SELECT ") + c.column + " FROM videos ORDER BY id"), c.after);
    }
}

TEST_F(BulkOperations, RefusedValuesChangeNothing) {
    struct Case {
        const char* method;
        json args;
        const char* error;
    };
    // Ratings fail just outside either end of the range, and lists fail when their lengths differ.
    // In the third case 2 is a valid rating, yet clip 1 must not receive it because its
    // neighbour's 9 is refused.
    const Case cases[] = {
        {"RateVideos", {{1, 2}, 6}, "quality score must be between 0 and 5"},
        {"RateVideos", {{1, 2}, -1}, "quality score must be between 0 and 5"},
        {"RestoreVideoRatings", {{1, 2}, {2, 9}}, "quality score must be between 0 and 5"},
        {"RestoreVideoRatings", {{1, 2}, {2}}, "every clip needs one value"},
        {"RestoreVideoPortraits", {{1}, {}}, "every clip needs one value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + c.args.dump());
        EXPECT_EQ(call(c.method, c.args).error, c.error);
        EXPECT_EQ(ratings(), (std::vector<int64_t>{1, 2, 3, 4}));
        EXPECT_EQ(portraits(), (std::vector<int64_t>{0, 0, 0, 0}));
    }
}

TEST_F(BulkOperations, AddingATagAnswersTheClipsThatLackedItAndRemovingThemUndoes) {
    ok("AddTagToVideo", {clips[1], calm});
    // Clip 2 already carries the tag, so it is left out of the answer. Were it listed, the undo
    // would strip a tag this call never added.
    EXPECT_EQ(ok("AddTagToVideos", {{clips[0], clips[1], clips[2], 999}, calm}), json({1, 3}));
    EXPECT_EQ(tagged(), (std::vector<int64_t>{1, 2, 3}));

    // Undo takes off only what the action put on.
    ok("RemoveTagFromVideos", {{1, 3}, calm});
    EXPECT_EQ(tagged(), (std::vector<int64_t>{2}));
}

TEST_F(BulkOperations, RemovingATagAnswersTheClipsThatCarriedItAndAddingThemUndoes) {
    ok("AddTagToVideos", {{clips[0], clips[3]}, calm});
    // Clip 2 never had the tag and is not answered, so adding it back to clips 1 and 4 restores
    // exactly the earlier state.
    EXPECT_EQ(ok("RemoveTagFromVideos", {{clips[0], clips[1], clips[3]}, calm}), json({1, 4}));
    EXPECT_EQ(tagged(), std::vector<int64_t>{});
    ok("AddTagToVideos", {{1, 4}, calm});
    EXPECT_EQ(tagged(), (std::vector<int64_t>{1, 4}));
}

TEST_F(BulkOperations, ATagDeletedMeanwhileChangesNothingAndSaysSo) {
    ok("AddTagToVideo", {clips[0], calm});
    ok("AddCategory", {"Other"});
    ok("AddTagToCategory", {2, "gone"});
    // The id is looked up while the tag can still be found by name; afterwards count() would find
    // no row and give -1.
    const int64_t gone = count("SELECT id FROM tags WHERE name = 'gone'");
    ok("DeleteTagFromCategory", {2, gone});

    for (const char* method : {"AddTagToVideos", "RemoveTagFromVideos"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(call(method, {{clips[0], clips[1]}, gone}).error, "tag not found");
        // The one row left is calm on clip 1, so neither call added or removed anything.
        EXPECT_EQ(count("SELECT COUNT(*) FROM video_tags"), 1);
    }
}

// A failure in the middle of the transaction leaves none of its changes.
TEST_F(BulkOperations, AFailureHalfWayLeavesNoChange) {
    // ABORT undoes only the statement that hit the trigger. Changes made by earlier statements
    // disappear only if the whole transaction is rolled back.
    sql("CREATE TRIGGER refuse_third BEFORE UPDATE OF quality_score ON videos WHEN OLD.id = 3 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(call("RateVideos", {{1, 2, 3, 4}, 0}).error, "refused");
    EXPECT_EQ(ratings(), (std::vector<int64_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace tessel::testing
