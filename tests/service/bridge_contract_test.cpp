/*
 * Checks what the page gets when it calls the service by name: which operations exist, which
 * arguments are refused, how unreadable rows are answered and the exact text of the records. The
 * BridgeContract tests go through the fixture's call and ok, and use sql and count to change or
 * read the database behind the service's back. The Records tests need no service and convert
 * records to and from JSON directly.
 */
#include "app/service/json_text.h"
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

class BridgeContract : public ServiceTest {};

TEST_F(BridgeContract, ExactlyTheTwentyOneOperationsAreCallable) {
    const char* operations[] = {"CheckLanguage",          "SetLanguage",
                                "CheckServerPort",        "SetServerPort",
                                "CheckVideoPath",         "SaveAppVideoPath",
                                "SelectDirectory",        "ToggleFullscreen",
                                "GetVideoList",           "GetFilteredVideos",
                                "UpdateVideoOrientation", "UpdateVideoQuality",
                                "GetCategories",          "AddCategory",
                                "RenameCategory",         "DeleteCategory",
                                "AddTagToCategory",       "DeleteTagFromCategory",
                                "GetVideoTags",           "AddTagToVideo",
                                "DeleteTagFromVideo"};
    for (const char* name : operations) EXPECT_TRUE(registry.contains("AppService", name)) << name;
    // "getVideoList" differs from a callable name in the case of one letter, so names must match
    // exactly. The others must not be reachable from the page either.
    for (const char* name : {"scanNewVideos", "ServiceStartup", "getVideoList", "fetchVideos"}) {
        EXPECT_FALSE(registry.contains("AppService", name)) << name;
        EXPECT_TRUE(call(name).error.has_value()) << name;
    }
    // Calling scanNewVideos by name above must not have started a scan.
    EXPECT_EQ(scansStarted, 0);
}

// Arguments that do not fit in number or type fail before the operation runs.
TEST_F(BridgeContract, MisfittingArgumentsRunNothing) {
    const int64_t clip = addClip("c.mp4", 1, 1, 2);
    struct Case {
        std::string method;
        json args;
    };
    // Numbers are not converted: 8080.0 is refused for an integer although it is whole, and so is
    // "4". 18446744073709551615 is 2^64 - 1, beyond the signed 64-bit range of an id, and must not
    // wrap round to -1. An empty argument list is written json::array() because empty braces would
    // give null.
    const Case cases[] = {
        {"AddCategory", json::array()},
        {"AddCategory", {"Fits", "extra"}},
        {"AddCategory", {42}},
        {"AddCategory", {nullptr}},
        {"UpdateVideoQuality", {clip, "4"}},
        {"UpdateVideoQuality", {clip, 4.5}},
        {"UpdateVideoQuality", {clip}},
        {"UpdateVideoQuality", {std::to_string(clip), 4}},
        {"UpdateVideoOrientation", {clip, true}},
        {"SetServerPort", {"8080"}},
        {"SetServerPort", {8080.0}},
        {"SetServerPort", {json::array({8080})}},
        {"SetLanguage", {json{{"code", "en"}}}},
        {"SaveAppVideoPath", json::array()},
        {"SaveAppVideoPath", {nullptr}},
        {"AddTagToCategory", {"1", "tag"}},
        {"AddTagToVideo", {clip, 18446744073709551615ull}},
        {"GetFilteredVideos", {json::array(), 4, 1}},
        {"GetFilteredVideos", {json::array({{{"category_id", 1}, {"tag_ids", {"x"}}}}), 0}},
        {"GetFilteredVideos", {json::array({{{"category_id", "1"}, {"tag_ids", {1}}}}), 0}},
        {"GetFilteredVideos", {json::array({1}), 0}},
        {"GetFilteredVideos", {json{{"category_id", 1}}, 0}},
        {"GetVideoList", {1}},
    };
    // The settings are kept as text from before the calls, so a language, port or folder saved by
    // a refused call would show below.
    const std::string settings = readFile(settingsPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.args.dump());
        Reply reply = call(c.method, c.args);
        EXPECT_TRUE(reply.error.has_value());
        EXPECT_TRUE(reply.result.is_null());
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM video_tags"), 0);
    // One number covers both columns: quality 2 and orientation 0 give 20. A quality of 4 let
    // through would give 40, a changed orientation 21.
    EXPECT_EQ(count("SELECT quality_score * 10 + vertical_screen FROM videos"), 20);
    EXPECT_EQ(readFile(settingsPath()), settings);
    EXPECT_EQ(serversStarted + scansStarted, 0);
}

// A row whose values cannot be read fails the list instead of passing for
// an empty or shortened one.
TEST_F(BridgeContract, UnreadableRowFailsTheList) {
    addClip("a.mp4", 1);
    addClip("b.mp4", 2);
    sql("UPDATE videos SET quality_score = '4' WHERE file_path = 'a.mp4'");
    EXPECT_EQ(ok("GetVideoList").at(0).at("quality_score"), 4);  // whole-number text reads
    sql("UPDATE videos SET vertical_screen = 'tall' WHERE file_path = 'b.mp4'");
    // No arguments go to GetVideoList; an empty filter list with quality 0 goes to
    // GetFilteredVideos. Both must fail, since the bad row belongs to either list.
    for (const json& args : {json::array(), json::array({json::array(), 0})}) {
        Reply reply = call(args.empty() ? "GetVideoList" : "GetFilteredVideos", args);
        EXPECT_EQ(reply.error, "cannot read column vertical_screen value \"tall\" as an integer");
        // The readable row a.mp4 is not returned either, so the page cannot take a partial list
        // for the whole.
        EXPECT_TRUE(reply.result.is_null());
    }
}

// Categories and tags follow the same rule as clips: whole numbers in any
// storage class read, anything else fails the list.
TEST_F(BridgeContract, UnreadableSortOrderFailsCategoryAndTagLists) {
    const int64_t clip = addClip("a.mp4", 1);
    ok("AddCategory", {"C"});
    const int64_t category = count("SELECT id FROM categories WHERE name = 'C'");
    ok("AddTagToCategory", {category, "t"});
    const int64_t tag = count("SELECT id FROM tags WHERE name = 't'");
    ok("AddTagToVideo", {clip, tag});
    struct Case {
        const char* table;
        const char* value;
        std::string error;  // empty: the list reads, with the value 3
    };
    // The rule goes by value and not by storage class: '3' and 3.0 both read as 3, while 2.5 is
    // refused and not rounded.
    const Case cases[] = {
        {"categories", "'3'", ""},
        {"categories", "3.0", ""},
        {"categories", "'zz'", "cannot read column sort_order value \"zz\" as an integer"},
        {"categories", "2.5", "cannot read column sort_order value \"2.5\" as an integer"},
        {"tags", "'3'", ""},
        {"tags", "'zz'", "cannot read column sort_order value \"zz\" as an integer"},
        {"tags", "2.5", "cannot read column sort_order value \"2.5\" as an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.value);
        // Both tables go back to 1 first, or the bad value of the case before would still fail the
        // list.
        sql("UPDATE categories SET sort_order = 1");
        sql("UPDATE tags SET sort_order = 1");
        sql(std::string("UPDATE ") + c.table + " SET sort_order = " + c.value);
        const bool tagsOnly = std::string(c.table) == "tags";
        for (const char* method : {"GetCategories", "GetVideoTags"}) {
            // GetVideoTags answers with tags alone, so a category's sort order cannot fail it and
            // these cases have nothing to check there.
            if (!tagsOnly && std::string(method) == "GetVideoTags") continue;
            Reply reply = std::string(method) == "GetCategories" ? call(method) : call(method, {clip});
            if (c.error.empty()) {
                EXPECT_FALSE(reply.error.has_value()) << method;
                const json& first = reply.result.at(0);
                // GetCategories holds tags inside their category, so a case on tags looks one
                // level deeper there. In the other cases the first entry is the row itself.
                const json& row = std::string(method) == "GetCategories" && tagsOnly
                                      ? first.at("tags").at(0)
                                      : first;
                EXPECT_EQ(row.at("sort_order"), 3) << method;
            } else {
                EXPECT_EQ(reply.error, c.error) << method;
                EXPECT_TRUE(reply.result.is_null()) << method;
            }
        }
    }
}

// What the page receives keeps every record's keys in their fixed order.
TEST_F(BridgeContract, RecordsCrossWithKeysInTheirFixedOrder) {
    const int64_t clip = addClip("d/f.mp4", 1, 1, 5);
    ok("AddCategory", {"C"});
    const int64_t category = count("SELECT id FROM categories WHERE name = 'C'");
    ok("AddTagToCategory", {category, "t"});
    const int64_t tag = count("SELECT id FROM tags WHERE name = 't'");
    ok("AddTagToVideo", {clip, tag});
    const std::string c = std::to_string(category), t = std::to_string(tag), v = std::to_string(clip);
    const std::string port = std::to_string(config->effectivePort());

    // The raw text is compared because parsing into nlohmann::json would sort the keys and hide a
    // wrong order. Sort orders are read from the database, so the test does not depend on how new
    // ones are numbered.
    EXPECT_EQ(call("GetCategories").text, R"([{"id":)" + c + R"(,"name":"C","description":"","sort_order":)" +
                                              std::to_string(count("SELECT sort_order FROM categories")) +
                                              R"(,"tags":[{"id":)" + t + R"(,"name":"t","sort_order":)" +
                                              std::to_string(count("SELECT sort_order FROM tags")) + "}]}]");
    // Compares the start of the text, up to where the name begins. The piece before the id has 7
    // characters and the one after it 9, so a one-digit id gives 7 + 1 + 9 = 17.
    EXPECT_EQ(call("GetVideoTags", {clip}).text.substr(0, 7 + t.size() + 9), R"([{"id":)" + t + R"(,"name":")");
    const std::string video = R"([{"id":)" + v +
                              R"(,"title":"d/f.mp4 title","file_path":"d/f.mp4","vertical_screen":0,)"
                              R"("quality_score":5,"can_play":1,"url":"http://127.0.0.1:)" +
                              port + R"(/video/d/f.mp4"}])";
    EXPECT_EQ(call("GetVideoList").text, video);
    // The clip carries this tag and has quality 5, so the filter lets it through and both
    // operations must write the same text for it.
    EXPECT_EQ(call("GetFilteredVideos", {json::array({{{"category_id", category}, {"tag_ids", {tag}}}}), 5}).text,
              video);
}

TEST(Records, KeysComeInTheirFixedOrder) {
    const Video video{7, "T", "d/f.mp4", 1, 5, 1, "http://127.0.0.1:1/video/d/f.mp4"};
    const Category category{3, "C", "", 2, {Tag{4, "t", 1}}};
    EXPECT_EQ(
        nlohmann::ordered_json(video).dump(),
        R"({"id":7,"title":"T","file_path":"d/f.mp4","vertical_screen":1,"quality_score":5,"can_play":1,)"
        R"("url":"http://127.0.0.1:1/video/d/f.mp4"})");
    EXPECT_EQ(
        nlohmann::ordered_json(category).dump(),
        R"({"id":3,"name":"C","description":"","sort_order":2,"tags":[{"id":4,"name":"t","sort_order":1}]})");
    EXPECT_EQ(nlohmann::ordered_json(Category{}).dump(),
              R"({"id":0,"name":"","description":"","sort_order":0,"tags":[]})");
    // A list that is absent is written as null and one that is there but empty as [], so the two
    // must be kept apart.
    EXPECT_EQ(nlohmann::ordered_json(OptionalList<Tag>{}).dump(), "null");
    EXPECT_EQ(nlohmann::ordered_json(OptionalList<Tag>{std::vector<Tag>{}}).dump(), "[]");
}

// Missing and null fields fall back to 0 or an empty list and unknown keys are passed over. A
// value of the wrong type is still refused, as the misfitting arguments above show.
TEST(Records, FilterTermsDecodeLeniently) {
    struct Case {
        json in;
        int64_t category;
        std::vector<int64_t> tags;
    };
    const Case cases[] = {
        {json::object(), 0, {}},
        {{{"category_id", 3}}, 3, {}},
        {{{"category_id", 3}, {"tag_ids", nullptr}}, 3, {}},
        {{{"tag_ids", {5, 6}}, {"other", true}}, 0, {5, 6}},
    };
    for (const Case& c : cases) {
        CategoryTagFilter filter{99, {1}};
        filter = c.in.get<CategoryTagFilter>();
        EXPECT_EQ(filter.category_id, c.category) << c.in.dump();
        EXPECT_EQ(filter.tag_ids, c.tags) << c.in.dump();
    }
}

}  // namespace
}  // namespace tessel::testing

namespace tessel::testing {
namespace {

// The direct writer gives byte for byte the text of the JSON library.
TEST(Records, ListTextMatchesTheJsonLibrary) {
    // Besides plain text these hold characters that JSON must escape and bytes that are not valid
    // UTF-8, among them a sequence cut off at the end of the string and one broken off by an
    // ordinary letter.
    const std::string strings[] = {
        "plain",         "",           "quote \" back \\ slash", "tab\tnew\nline\r",
        "\x01\x1f\x7f",  "ünï 中文 🎬", "bad \xff byte",          "cut \xe2\x82",
        "cut \xe2\x82z", "\xc0\xaf",   "\xed\xa0\x80 surrogate", "/a b#c?d"};
    std::vector<Video> videos;
    // Starting at -2, the twelve strings get ids from -2 to 9, so negative numbers, zero and
    // positive ones are all written.
    int64_t n = -2;
    for (const std::string& s : strings)
        videos.push_back(Video{n, s, s + ".mp4", n * 3, 5, 1, "u" + s}), ++n;
    // The smallest 64-bit integer takes 20 characters with its sign, the longest number the writer
    // has to fit.
    videos.push_back(Video{INT64_MIN, "min", "max", INT64_MAX, 0, 0, ""});
    for (const OptionalList<Video>& list :
         {OptionalList<Video>{}, OptionalList<Video>{std::vector<Video>{}},
          OptionalList<Video>{videos}}) {
        // By default the library throws on invalid UTF-8. With replace it writes a replacement
        // character, so the direct writer must put in the same number of them at the same places.
        // The -1 asks for text without line breaks or indentation.
        const std::string expected = nlohmann::ordered_json(list).dump(
            -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        EXPECT_EQ(videoListJson(list), expected);
    }
}

}  // namespace
}  // namespace tessel::testing
