// The facts the play list is sorted by, and the filter with its further
// terms: through the bridge as the page calls them, on a real library file.
#include "store/clip_fingerprints.h"
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

class ClipFacts : public ServiceTest {};

// The answer is a set of parallel arrays, one for each fact, where the same index means the same
// clip. A clip without a value must therefore hold a 0 in its place, or later values would shift
// to the wrong clip.
TEST_F(ClipFacts, EveryPlayableClipInIdOrderWithZeroForWhatIsNotKnown) {
    EXPECT_EQ(call("GetClipFacts").text,
              R"({"id":[],"duration":[],"file_size":[],"file_date":[],"play_count":[],)"
              R"("last_played":[]})");

    // The second arguments 30, 10, 20 and 40 do not rise with the ids, so an answer sorted by them
    // instead of by id would fail the comparison.
    const int64_t known = addClip("known.mp4", 30);
    const int64_t bare = addClip("bare.mp4", 10);
    // The third argument 0 makes this clip unplayable, and it must be missing from all six arrays.
    addClip("gone.mp4", 20, 0);
    const int64_t zeroLength = addClip("zero.mp4", 40);
    // The size is beyond what 32 bits can hold, so a narrowing anywhere on the way to the answer
    // would show.
    sql("UPDATE videos SET duration = 95, file_size = 123456789012 WHERE id = ?", {known});
    sql("UPDATE videos SET duration = 0 WHERE id = ?", {zeroLength});
    // Each call counts as one play: 10 and 12 give a play_count of 2, and the second argument is
    // not added to it.
    ok("CountPlay", {known, 10});
    ok("CountPlay", {known, 12});
    const int64_t lastPlayed = count("SELECT last_played_time FROM videos WHERE id = ?", {known});

    // Before any scan fingerprinted a file there are no file dates.
    EXPECT_EQ(ok("GetClipFacts"),
              json({{"id", {known, bare, zeroLength}},
                    {"duration", {95, 0, 0}},
                    {"file_size", {123456789012, 0, 0}},
                    {"file_date", {0, 0, 0}},
                    {"play_count", {2, 0, 0}},
                    {"last_played", {lastPlayed, 0, 0}}}));

    auto connection = library->acquire();
    ASSERT_FALSE(connection.error);
    // The table has to exist before kRecordFingerprint can write to it.
    ASSERT_EQ(ensureClipFingerprintTable(*connection.value), std::nullopt);
    // Lets go of the connection once the table is there, so the statements below do not run while
    // the test still holds one.
    connection.value.reset();
    // 999 differs from the size already stored for this clip, so the answer shows which of the two
    // was used. The next clip has no size of its own and takes 4096; the third has neither and
    // stays 0.
    sql(kRecordFingerprint, {known, int64_t{999}, int64_t{1700000000}, std::string("h1")});
    sql(kRecordFingerprint, {bare, int64_t{4096}, int64_t{1600000000}, std::string("h2")});

    // The scan's size wins over the fingerprint's; a clip without one takes it.
    const json facts = ok("GetClipFacts");
    EXPECT_EQ(facts.at("file_size"), json({123456789012, 4096, 0}));
    EXPECT_EQ(facts.at("file_date"), json({1700000000, 1600000000, 0}));
    EXPECT_EQ(facts.at("play_count"), json({2, 0, 0}));
    // The method takes no arguments, and a surplus one is an error rather than being ignored.
    EXPECT_TRUE(call("GetClipFacts", {1}).error);
}

// Clips 1..6 in the order added, one unplayable; category A (red, blue),
// category B (wide).
//   clip  rating  tags        length
//   1     0       -           30
//   2     3       red         90
//   3     5       red, blue   200
//   4     2       blue        unknown (NULL)
//   5     0       wide        0 (unknown)
//   6     4       red, wide   61
class FurtherTerms : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // The leading 0 is a filler so that the clip number can be the index: ratings[3] is 5 for
        // clip 3.
        const int64_t ratings[] = {0, 0, 3, 5, 2, 0, 4};
        for (int i = 1; i <= 6; ++i)
            clip[i] = addClip("clip" + std::to_string(i) + ".mp4", i * 10, 1, ratings[i]);
        // Unrated, without tags and, further down, 10 seconds long, this clip would match many of
        // the filters below if unplayable clips were not left out.
        const int64_t hidden = addClip("unplayable.mp4", 5, 0, 0);
        ok("AddCategory", {"A"});
        ok("AddCategory", {"B"});
        categoryA = count("SELECT id FROM categories WHERE name = 'A'");
        const int64_t categoryB = count("SELECT id FROM categories WHERE name = 'B'");
        ok("AddTagToCategory", {categoryA, "red"});
        ok("AddTagToCategory", {categoryA, "blue"});
        ok("AddTagToCategory", {categoryB, "wide"});
        red = count("SELECT id FROM tags WHERE name = 'red'");
        blue = count("SELECT id FROM tags WHERE name = 'blue'");
        wide = count("SELECT id FROM tags WHERE name = 'wide'");
        const std::pair<int, int64_t> links[] = {{2, red},  {3, red},  {3, blue},
                                                 {4, blue}, {5, wide}, {6, red},
                                                 {6, wide}};
        for (auto [c, t] : links) ok("AddTagToVideo", {clip[c], t});
        // A link to a tag that is no more does not make a clip tagged.
        sql("INSERT INTO video_tags (video_id, tag_id) VALUES (?, 9999)", {clip[1]});
        // Clip 4 is left out on purpose so that its length stays NULL, beside clip 5 with a stored
        // 0. Both stand for an unknown length.
        const std::pair<int, int64_t> lengths[] = {{1, 30}, {2, 90}, {3, 200}, {5, 0}, {6, 61}};
        for (auto [c, seconds] : lengths)
            sql("UPDATE videos SET duration = ? WHERE id = ?", {seconds, clip[c]});
        sql("UPDATE videos SET duration = 10 WHERE id = ?", {hidden});
    }

    // Turns the numbers of the table above into ids, in the order given. Answers are compared in
    // order, so the numbers must be listed in the order the clips are answered.
    std::vector<int64_t> clips(std::initializer_list<int> numbers) {
        std::vector<int64_t> out;
        for (int n : numbers) out.push_back(clip[n]);
        return out;
    }

    int64_t clip[7]{};
    int64_t categoryA = 0;
    int64_t red = 0, blue = 0, wide = 0;
};

TEST_F(FurtherTerms, EachAloneAndCombinedWithAnd) {
    // One term with two tags of the same category matches clips that carry either of them: 2, 3
    // and 4.
    const json redOrBlue = json::array({{{"category_id", categoryA}, {"tag_ids", {red, blue}}}});
    struct Case {
        const char* name;
        json filter;
        std::vector<int64_t> expected;
    };
    // Rating bounds include their value, while lengths are strict: clip 6 with 61 seconds is
    // longer than 60 but not longer than 61. Clips 4 and 5 match neither length bound, as their
    // length is unknown. A highest rating also lets unrated clips through, and excluding a tag
    // keeps clips that have no tags. Clip 1 counts as untagged despite its link to the missing tag
    // 9999.
    const Case cases[] = {
        {"unrated", {{"unrated", true}}, clips({1, 5})},
        {"no tags", {{"no_tags", true}}, clips({1})},
        {"rating at most 3", {{"max_rating", 3}}, clips({1, 2, 4, 5})},
        {"rating at most 1", {{"max_rating", 1}}, clips({1, 5})},
        {"longer than 61 s", {{"longer_than", 61}}, clips({2, 3})},
        {"longer than 60 s", {{"longer_than", 60}}, clips({2, 3, 6})},
        {"shorter than 90 s", {{"shorter_than", 90}}, clips({1, 6})},
        {"between 30 and 200 s", {{"longer_than", 30}, {"shorter_than", 200}}, clips({2, 6})},
        {"without red", {{"without_tag_ids", {red}}}, clips({1, 4, 5})},
        {"without red or wide", {{"without_tag_ids", {red, wide}}}, clips({1, 4})},
        {"red or blue, at most 3", {{"terms", redOrBlue}, {"max_rating", 3}}, clips({2, 4})},
        {"red or blue, without wide", {{"terms", redOrBlue}, {"without_tag_ids", {wide}}},
         clips({2, 3, 4})},
        {"unrated and no tags", {{"unrated", true}, {"no_tags", true}}, clips({1})},
        {"at least 2, shorter than 100 s", {{"min_rating", 2}, {"shorter_than", 100}},
         clips({2, 6})},
        {"at least 4 and unrated", {{"min_rating", 4}, {"unrated", true}}, {}},
        {"at least 2, at most 4", {{"min_rating", 2}, {"max_rating", 4}}, clips({2, 4, 6})},
        {"not played and shorter than 100 s", {{"played", "not_played"}, {"shorter_than", 100}},
         clips({1, 2})},
        {"played and without blue", {{"played", "played"}, {"without_tag_ids", {blue}}},
         clips({6})},
    };
    // The plays are in place before the loop because two cases depend on them. Among the played
    // clips, 3 and 4 carry blue, which leaves 6. Clip 5 is not played, but its unknown length
    // keeps it out of the case with a length bound.
    ok("CountPlay", {clip[6], 30});
    ok("CountPlay", {clip[3], 30});
    ok("CountPlay", {clip[4], 30});
    sql("UPDATE videos SET last_played_time = NULL WHERE id = ?", {clip[4]});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(ok("GetVideosMatching", {c.filter})), c.expected);
    }
}

TEST_F(FurtherTerms, NothingThatNarrowsIsTheWholeListAndOldTermsAnswerAsBefore) {
    // The raw text is compared, so order, fields and formatting must agree as well as the set of
    // clips.
    const std::string whole = call("GetVideoList").text;
    // A highest rating of 5 excludes nothing, and 0 means no bound rather than unrated clips only.
    // False and an empty list likewise count as not set.
    for (const json& filter : {json::object(), json{{"max_rating", 5}}, json{{"max_rating", 0}},
                               json{{"unrated", false}, {"without_tag_ids", json::array()}}})
        EXPECT_EQ(call("GetVideosMatching", {filter}).text, whole) << filter;

    // The older methods take their terms as separate arguments, the newer one as fields of a
    // single object. The same choice made either way must give the same text.
    const json terms = json::array({{{"category_id", categoryA}, {"tag_ids", {red}}}});
    EXPECT_EQ(call("GetVideosMatching", {{{"terms", terms}, {"min_rating", 3}}}).text,
              call("GetFilteredVideos", {terms, 3}).text);
    EXPECT_EQ(call("GetVideosMatching", {{{"played", "played"}}}).text,
              call("GetFilteredVideosByPlays", {json::array(), 0, "played"}).text);

    // Values of the wrong type are refused, not converted: text for a boolean, a name for a tag
    // id, a fraction for whole seconds, and an array in place of the filter object.
    for (const json& odd : {json{{"unrated", "yes"}}, json{{"without_tag_ids", {"red"}}},
                            json{{"longer_than", 1.5}}, json::array()})
        EXPECT_TRUE(call("GetVideosMatching", {odd}).error) << odd;
}

TEST_F(FurtherTerms, ValuesAreBoundInTheOrderOfTheFieldsNeverWrittenIntoTheText) {
    ClipFilter filter;
    filter.terms = {CategoryTagFilter{categoryA, {red}}};
    filter.min_rating = 1;
    filter.max_rating = 4;
    filter.unrated = true;
    filter.no_tags = true;
    // These four numbers are unlikely to turn up in the SQL for another reason, so finding one
    // there would mean it was written into the text. Small values such as 1 or 4 could not show
    // that.
    filter.without_tag_ids = {777, 888};
    filter.longer_than = 555;
    filter.shorter_than = 666;
    const ComposedQuery query = clipFilterQuery(filter);
    // Values are matched to placeholders by position, so this order must follow the order of the
    // conditions in the text. unrated and no_tags are conditions without a value: 777 comes
    // directly after the highest rating 4.
    EXPECT_EQ(query.args, (std::vector<SqlValue>{int64_t{1}, red, int64_t{4}, int64_t{777},
                                                 int64_t{888}, int64_t{555}, int64_t{666}}));
    for (const char* value : {"777", "888", "555", "666"})
        EXPECT_EQ(query.sql.find(value), std::string::npos) << value;
    EXPECT_NE(query.sql.find("ORDER BY v.created_at ASC"), std::string::npos);
}

}  // namespace
}  // namespace tessel::testing
