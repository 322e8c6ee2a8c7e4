/*
 * Calls the category and tag methods by name with JSON arguments, then checks both what the
 * reading methods answer and what rows the tables hold. Categories and tags are joined by link
 * rows, so one tag can belong to several categories and also to clips, and much of the checking is
 * about when a tag outlives its links. The case tables run against one library without a reset:
 * each row starts from the state the previous one left, so rows cannot be reordered freely.
 * Triggers created by the last test force failures partway through a transaction to show that it
 * is undone as a whole.
 */
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

class CategoryOperations : public ServiceTest {
  protected:
    int64_t categoryId(const std::string& name) {
        return count("SELECT id FROM categories WHERE name = ?", {name});
    }
    // Expects the name as stored, which is the trimmed form: a tag added as " Blue " is found as
    // "Blue".
    int64_t tagId(const std::string& name) {
        return count("SELECT id FROM tags WHERE name = ?", {name});
    }
    // Keeps the order of the answer, so comparing the result checks the sorting as well as the
    // names. A library without categories answers null, which becomes an empty list here.
    std::vector<std::string> categoryNames() {
        std::vector<std::string> names;
        json list = ok("GetCategories");
        if (list.is_array())
            for (const auto& c : list) names.push_back(c.at("name"));
        return names;
    }
};

TEST_F(CategoryOperations, NamesAreTrimmedAndUniqueByteForByte) {
    struct Case {
        std::string name;
        Error error;
        std::vector<std::string> after;
    };
    // Trimming covers Unicode spaces as well as ASCII ones, so the third row is reduced to
    // "Action" and collides with the first. "action" has other bytes and is a new name. The zero
    // width space U+200B does not count as white space and stays part of the name, as does a space
    // inside a name.
    const Case cases[] = {
        {"  Action\t", std::nullopt, {"Action"}},
        {"Action", "UNIQUE constraint failed: categories.name", {"Action"}},
        {"\u3000Action\u00a0\n", "UNIQUE constraint failed: categories.name", {"Action"}},
        {"action", std::nullopt, {"Action", "action"}},
        {"", "category name cannot be empty", {"Action", "action"}},
        {" \t\r\n\v\f\u0085\u2003\u2028\u3000",
         "category name cannot be empty",
         {"Action", "action"}},
        {"\u200bZero width\u200b", std::nullopt, {"Action", "action", "\u200bZero width\u200b"}},
        {"动作 片", std::nullopt, {"Action", "action", "\u200bZero width\u200b", "动作 片"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call("AddCategory", {c.name}).error, c.error);
        EXPECT_EQ(categoryNames(), c.after);
    }
}

TEST_F(CategoryOperations, Renaming) {
    ok("AddCategory", {"Drama"});
    ok("AddCategory", {"Comedy"});
    const int64_t drama = categoryId("Drama");
    struct Case {
        int64_t id;
        std::string name;
        Error error;
        std::vector<std::string> after;
    };
    // A category may be renamed to the name it already has, but not to another's, also when the
    // two differ just by outer spaces. An unknown id with a free name succeeds and changes
    // nothing, while with a taken name it still fails, so the name check does not depend on the
    // category existing. Renaming leaves the position in the list alone.
    const Case cases[] = {
        {drama, "Drama", std::nullopt, {"Drama", "Comedy"}},
        {drama, " Comedy ", "分类名称已存在", {"Drama", "Comedy"}},
        {drama, "  ", "category name cannot be empty", {"Drama", "Comedy"}},
        {drama, "comedy", std::nullopt, {"comedy", "Comedy"}},
        {drama, "\tTragedy ", std::nullopt, {"Tragedy", "Comedy"}},
        {drama + 1000, "Horror", std::nullopt, {"Tragedy", "Comedy"}},
        {drama + 1000, "Comedy", "分类名称已存在", {"Tragedy", "Comedy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call("RenameCategory", {c.id, c.name}).error, c.error);
        EXPECT_EQ(categoryNames(), c.after);
    }
}

TEST_F(CategoryOperations, SortOrderAndIdentifiersAfterDeletions) {
    // With no categories the answer is null, not an empty array.
    EXPECT_TRUE(ok("GetCategories").is_null());
    for (const char* name : {"one", "two", "three"}) ok("AddCategory", {name});
    // Read before the deletion, since afterwards the name no longer leads to the id.
    const int64_t three = categoryId("three");
    ok("DeleteCategory", {three});
    ok("AddCategory", {"four"});
    // A new category goes one past the highest sort_order in use, not by the number of categories.
    // After this deletion "two" has 2 and "four" has 3, so "five" gets 4, where counting rows
    // would have given 3 a second time.
    ok("DeleteCategory", {categoryId("one")});
    ok("AddCategory", {"five"});
    const json expected = json::parse(R"([
        {"name":"two","sort_order":2},{"name":"four","sort_order":3},{"name":"five","sort_order":4}])");
    json list = ok("GetCategories");
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].at("name"), expected[i].at("name"));
        EXPECT_EQ(list[i].at("sort_order"), expected[i].at("sort_order"));
        EXPECT_EQ(list[i].at("description"), "");
        EXPECT_EQ(list[i].at("tags"), json::array());
    }
    // Identifiers only grow, also past a deleted highest one.
    EXPECT_GT(categoryId("four"), three);
    EXPECT_GT(categoryId("five"), categoryId("four"));

    // The same rule for tags: t1 has the highest id and is deleted with its last link, yet t2 must
    // get a higher one. SQLite may hand out a freed highest rowid again unless the table is
    // declared AUTOINCREMENT.
    ok("AddTagToCategory", {categoryId("two"), "t1"});
    const int64_t t1 = tagId("t1");
    ok("DeleteTagFromCategory", {categoryId("two"), t1});
    ok("AddTagToCategory", {categoryId("two"), "t2"});
    EXPECT_GT(tagId("t2"), t1);
}

TEST_F(CategoryOperations, SharedTagLifecycle) {
    ok("AddCategory", {"C1"});
    ok("AddCategory", {"C2"});
    const int64_t c1 = categoryId("C1"), c2 = categoryId("C2");
    const int64_t clip = addClip("x.mp4", 1);
    // Gives the names of one category's tags in the order answered, and an empty list when the
    // category has none or is not in the answer.
    auto tagNamesIn = [&](int64_t category) {
        std::vector<std::string> names;
        for (const auto& c : ok("GetCategories"))
            if (c.at("id") == category)
                for (const auto& t : c.at("tags")) names.push_back(t.at("name"));
        return names;
    };
    // The same steps run twice, because what happens to the tag when its last category link goes
    // depends on whether a clip carries it.
    for (bool carriedByClip : {false, true}) {
        SCOPED_TRACE(carriedByClip);
        sql("DELETE FROM tags");
        // Tags are shared by trimmed name. The three calls make one tag with two links: " Blue "
        // and "Blue" are the same tag, and repeating the call for c2 succeeds without adding a
        // link.
        ok("AddTagToCategory", {c1, " Blue "});
        ok("AddTagToCategory", {c2, "Blue"});
        ok("AddTagToCategory", {c2, "Blue"});
        ASSERT_EQ(count("SELECT COUNT(*) FROM tags"), 1);
        const int64_t blue = tagId("Blue");
        EXPECT_EQ(count("SELECT COUNT(*) FROM tag_categories WHERE tag_id = ?", {blue}), 2);
        if (carriedByClip) ok("AddTagToVideo", {clip, blue});

        ok("DeleteTagFromCategory", {c1, blue});
        EXPECT_EQ(tagNamesIn(c1), std::vector<std::string>{});
        EXPECT_EQ(tagNamesIn(c2), std::vector<std::string>{"Blue"});
        // This removes the last category link. The tag is deleted along with it if no clip carries
        // it; otherwise it stays, is offered in no category and is still listed on the clip.
        ok("DeleteTagFromCategory", {c2, blue});
        EXPECT_EQ(tagNamesIn(c2), std::vector<std::string>{});
        EXPECT_EQ(count("SELECT COUNT(*) FROM tags WHERE id = ?", {blue}), carriedByClip ? 1 : 0);
        json clipTags = ok("GetVideoTags", {clip});
        if (carriedByClip) {
            EXPECT_EQ(clipTags, json::parse(R"([{"id":)" + std::to_string(blue) +
                                            R"(,"name":"Blue","sort_order":1}])"));
            ok("DeleteTagFromVideo", {clip, blue});
        } else {
            EXPECT_TRUE(clipTags.is_null());
        }
    }
}

TEST_F(CategoryOperations, DeletingACategoryKeepsItsTags) {
    ok("AddCategory", {"Gone"});
    const int64_t gone = categoryId("Gone");
    // "b" is added first and so gets sort_order 1, ahead of "a" despite the names.
    ok("AddTagToCategory", {gone, "b"});
    ok("AddTagToCategory", {gone, "a"});
    const int64_t clip = addClip("x.mp4", 1);
    ok("AddTagToVideo", {clip, tagId("a")});
    // Deleting a category removes its links but no tags, not even "b", which no clip carries. That
    // differs from DeleteTagFromCategory, which deletes a tag left without any links.
    ok("DeleteCategory", {gone});
    EXPECT_TRUE(ok("GetCategories").is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM tag_categories"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 2);
    EXPECT_EQ(ok("GetVideoTags", {clip}).size(), 1u);
    // Offered again with its old sort_order.
    ok("AddCategory", {"Back"});
    // Adding the name finds the row that was kept. A newly made tag would come after "a" instead
    // of having sort_order 1.
    ok("AddTagToCategory", {categoryId("Back"), "b"});
    EXPECT_EQ(
        ok("GetCategories").at(0).at("tags"),
        json::parse(R"([{"id":)" + std::to_string(tagId("b")) + R"(,"name":"b","sort_order":1}])"));
}

TEST_F(CategoryOperations, TagsOrderBySortOrderThenName) {
    ok("AddCategory", {"K"});
    const int64_t k = categoryId("K");
    for (const char* name : {"zeta", "alpha", "mid"}) ok("AddTagToCategory", {k, name});
    // Equal values leave the name to decide: alpha, mid, zeta.
    sql("UPDATE tags SET sort_order = 1");
    // A missing sort_order can only be set up by direct SQL here. Such a tag comes before those
    // with 1, and its value is answered as 0.
    sql("INSERT INTO tags (name, sort_order) VALUES ('first', NULL)");
    sql("INSERT INTO tag_categories (tag_id, category_id) VALUES (?, ?)", {tagId("first"), k});
    std::vector<std::string> names;
    // The answer is held in a variable because at() returns a reference into it; looping straight
    // over part of a temporary could leave that reference dangling.
    const json categories = ok("GetCategories");
    for (const auto& t : categories.at(0).at("tags")) names.push_back(t.at("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"first", "alpha", "mid", "zeta"}));

    const int64_t clip = addClip("x.mp4", 1);
    EXPECT_TRUE(ok("GetVideoTags", {clip}).is_null());
    for (const char* name : {"zeta", "first", "alpha"}) {
        ok("AddTagToVideo", {clip, tagId(name)});
        // Adding a tag the clip already carries succeeds and stores nothing, so six calls leave
        // three rows.
        ok("AddTagToVideo", {clip, tagId(name)});
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM video_tags"), 3);
    names.clear();
    for (const auto& t : ok("GetVideoTags", {clip})) names.push_back(t.at("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"first", "alpha", "zeta"}));
    EXPECT_EQ(ok("GetVideoTags", {clip}).at(0).at("sort_order"), 0);
    // Removing a link that does not exist succeeds; removing the last link keeps the tag.
    EXPECT_EQ(call("DeleteTagFromVideo", {clip, tagId("mid")}).error, std::nullopt);
    for (const char* name : {"zeta", "first", "alpha"})
        ok("DeleteTagFromVideo", {clip, tagId(name)});
    EXPECT_TRUE(ok("GetVideoTags", {clip}).is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 4);
}

TEST_F(CategoryOperations, EmptyTagNamesAndUnknownCategories) {
    for (const char* name : {"", "   ", "\u3000\t"}) {
        EXPECT_EQ(call("AddTagToCategory", {1, name}).error, "tag name cannot be empty");
    }
    // The refused names must not leave a tag row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 0);
    // A link to a category that does not exist is stored.
    EXPECT_EQ(call("AddTagToCategory", {424242, "orphan"}).error, std::nullopt);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tag_categories WHERE category_id = 424242"), 1);
}

// A statement that fails inside a transaction undoes the ones before it.
TEST_F(CategoryOperations, FailedStepRollsTheTransactionBack) {
    ok("AddCategory", {"Kept"});
    const int64_t kept = categoryId("Kept");
    ok("AddTagToCategory", {kept, "t"});
    const int64_t t = tagId("t");
    sql("CREATE TRIGGER refuse_category_delete BEFORE DELETE ON categories BEGIN SELECT "
        "RAISE(ABORT, "
        "'category delete refused'); END");
    sql("CREATE TRIGGER refuse_tag_delete BEFORE DELETE ON tags BEGIN SELECT RAISE(ABORT, 'tag "
        "delete refused'); "
        "END");
    // Limited to category 13, so that linking in other categories still works. No such category
    // exists, but links to unknown categories are accepted, so the trigger is what makes the call
    // fail.
    sql("CREATE TRIGGER refuse_link BEFORE INSERT ON tag_categories WHEN NEW.category_id = 13 "
        "BEGIN "
        "SELECT RAISE(ABORT, 'link refused'); END");
    struct Case {
        std::string method;
        json args;
        std::string error;
    };
    const Case cases[] = {
        {"DeleteCategory", {kept}, "category delete refused"},
        {"DeleteTagFromCategory", {kept, t}, "tag delete refused"},
        {"AddTagToCategory", {13, "brand new"}, "link refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(call(c.method, c.args).error, c.error);
        // The same three counts fit each case. The link survives although the refused deletion of
        // the tag comes after its removal, and the tag "brand new", which needs its row before it
        // can be linked, is gone again.
        EXPECT_EQ(count("SELECT COUNT(*) FROM tag_categories WHERE tag_id = ? AND category_id = ?",
                        {t, kept}),
                  1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM categories"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 1);
    }
}

}  // namespace
}  // namespace tessel::testing
