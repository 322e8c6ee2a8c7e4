// Saved views in their own table: kept as written, in the user's order,
// names trimmed and unique, and a file that has the table still opens with
// the five statements as they are.
#include "store/saved_views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/library.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;

// Keeps the order savedViews returns, since the tests below compare order as well as content.
std::vector<std::string> names(Library& library) {
    auto views = savedViews(library);
    EXPECT_FALSE(views.error) << *views.error;
    std::vector<std::string> result;
    for (const SavedView& view : views.value) result.push_back(view.name);
    return result;
}

// The defaults let tests about names and order give a name alone. An error is reported as a test
// failure here, so callers use the returned view directly.
SavedView saved(Library& library, const std::string& name, const std::string& filter = "{}",
                const std::string& search = "", const std::string& sort = "{}") {
    auto view = saveView(library, name, filter, search, sort);
    EXPECT_FALSE(view.error) << *view.error;
    return view.value;
}

TEST(SavedViews, RoundTripThroughAReopenedFileKeepingTextsAsWritten) {
    TempDir dir;
    // Compared byte for byte after reopening. Parsing the JSON and writing it out again with other
    // spacing, key order or escapes would fail the test.
    const std::string filter =
        R"({"tags":[{"category_id":3,"tag_ids":[7,9]}],"min_rating":2,"x":"线"})";
    const std::string sort = R"({"key":"random","descending":false,"seed":12345})";
    {
        Library library(dir / "tessel.db");
        ASSERT_FALSE(createTables(library));
        // The name has two spaces in front and a plain space plus an ideographic space (U+3000)
        // behind. All of these go, while the space between the two words stays.
        const SavedView first = saved(library, "  Beach 海滩 \u3000", filter, "sunset", sort);
        EXPECT_EQ(first.name, "Beach 海滩");
        EXPECT_GT(first.id, 0);
        saved(library, "Second");
    }
    Library reopened(dir / "tessel.db");
    auto views = savedViews(reopened);
    ASSERT_FALSE(views.error);
    ASSERT_EQ(views.value.size(), 2u);
    const SavedView& view = views.value[0];
    EXPECT_EQ(view.name, "Beach 海滩");
    EXPECT_EQ(view.filter_json, filter);
    EXPECT_EQ(view.search, "sunset");
    EXPECT_EQ(view.sort_json, sort);
    // The view saved first has the lower position, and the list comes back in that order.
    EXPECT_LT(view.position, views.value[1].position);
}

TEST(SavedViews, SavingUnderATakenNameReplacesThatViewInItsPlace) {
    TempDir dir;
    Library library(dir / "tessel.db");
    // createTables is not called here, so saving a view has to work in a file without the five
    // library tables.
    const SavedView first = saved(library, "One", R"({"a":1})");
    saved(library, "Two");
    // The name is trimmed before it is matched, so " One " meets the existing "One". The same id
    // shows that the row was updated, and the order below shows that it did not move behind "Two".
    const SavedView again = saved(library, " One ", R"({"a":2})", "new", R"({"key":"title"})");
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.filter_json, R"({"a":2})");
    EXPECT_EQ(again.search, "new");
    EXPECT_EQ(names(library), (std::vector<std::string>{"One", "Two"}));
}

TEST(SavedViews, NamesAreTrimmedNonEmptyBoundedAndUniqueOnRename) {
    TempDir dir;
    Library library(dir / "tessel.db");
    const SavedView one = saved(library, "One");
    const SavedView two = saved(library, "Two");
    const std::string longest(kMaxViewNameLength, 'x');
    std::string longestChinese;
    // Each of these characters takes three bytes in UTF-8, so this name has three times
    // kMaxViewNameLength bytes. It is accepted below, which means the limit counts characters and
    // not bytes.
    for (size_t i = 0; i < kMaxViewNameLength; ++i) longestChinese += "视";

    struct Case {
        std::string name;
        Error error;
    };
    // The two accepted names stay in the table and appear after "One" and "Two" in the list
    // checked further down.
    const std::vector<Case> saves = {
        {"", "view name cannot be empty"},
        {" \t\u3000", "view name cannot be empty"},
        {longest + "x", "view name is too long"},
        {longestChinese + "视", "view name is too long"},
        {longest, std::nullopt},
        {longestChinese, std::nullopt},
    };
    for (const Case& c : saves)
        EXPECT_EQ(saveView(library, c.name, "{}", "", "{}").error, c.error) << c.name;

    // The cases run in order on the same view, so their order matters. Once "two" is accepted the
    // view carries that name, and " One " then takes the first name back; that is why the list
    // below starts with "One" again. The refused names leave the view as it was.
    const std::vector<Case> renames = {
        {"Two", "view name already exists"},
        {"  Two ", "view name already exists"},
        {"", "view name cannot be empty"},
        {longest + "y", "view name is too long"},
        {"two", std::nullopt},    // names differ by letter case
        {" One ", std::nullopt},  // its own name again
    };
    for (const Case& c : renames) EXPECT_EQ(renameView(library, one.id, c.name), c.error) << c.name;
    EXPECT_EQ(names(library), (std::vector<std::string>{"One", "Two", longest, longestChinese}));
    EXPECT_FALSE(renameView(library, two.id, "Zwei"));
    // Still at index 1: renaming a view does not change its place.
    EXPECT_EQ(names(library)[1], "Zwei");
}

TEST(SavedViews, DeleteAndReorder) {
    TempDir dir;
    Library library(dir / "tessel.db");
    const SavedView a = saved(library, "A");
    const SavedView b = saved(library, "B");
    const SavedView c = saved(library, "C");
    const SavedView d = saved(library, "D");
    // Only two of the four views are named. Those come first in the given order, C then A, and the
    // rest follow in the order they had, B then D.
    ASSERT_FALSE(reorderViews(library, {c.id, a.id}));
    EXPECT_EQ(names(library), (std::vector<std::string>{"C", "A", "B", "D"}));
    ASSERT_FALSE(deleteView(library, a.id));
    ASSERT_FALSE(deleteView(library, 9999));  // no such view: nothing changes
    EXPECT_EQ(names(library), (std::vector<std::string>{"C", "B", "D"}));
    // A new view goes last, and a deleted name can be taken again.
    saved(library, "A");
    EXPECT_EQ(names(library), (std::vector<std::string>{"C", "B", "D", "A"}));
    (void)b, (void)d;
}

// One text for each table, name first, in order of creation. sqlite_sequence is skipped because
// SQLite makes it for AUTOINCREMENT columns, and it would upset the counts.
std::vector<std::string> tableTexts(Library& library) {
    std::vector<std::string> texts;
    EXPECT_FALSE(library.query(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' "
        "ORDER BY rowid",
        {}, [&](const Statement& row) -> Error {
            texts.push_back(row.columnText(0) + ": " + row.columnText(1));
            return std::nullopt;
        }));
    return texts;
}

TEST(SavedViews, AFileWithTheTableStillOpensWithTheFiveAsTheyAre) {
    TempDir dir;
    std::vector<std::string> five;
    {
        Library library(dir / "tessel.db");
        ASSERT_FALSE(createTables(library));
        ASSERT_FALSE(library.exec("INSERT INTO videos (file_path) VALUES ('a.mp4')"));
        // Taken before the first view is saved, because that save adds the sixth table.
        five = tableTexts(library);
        ASSERT_EQ(five.size(), 5u);
        saved(library, "Kept");
    }
    // What an older build does at start: the five statements, and nothing of
    // the new table.
    Library older(dir / "tessel.db");
    ASSERT_FALSE(createTables(older));
    const std::vector<std::string> texts = tableTexts(older);
    // Six means that running the five statements again neither dropped the views table nor added
    // another. The first five texts must equal those taken earlier, and the new table comes last
    // because it was created last.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5), five);
    EXPECT_EQ(texts[5].substr(0, 13), "saved_views: ");
    std::vector<std::string> paths;
    ASSERT_FALSE(
        older.query("SELECT file_path FROM videos", {}, [&](const Statement& row) -> Error {
            paths.push_back(row.columnText(0));
            return std::nullopt;
        }));
    EXPECT_EQ(paths, std::vector<std::string>{"a.mp4"});
    EXPECT_EQ(names(older), std::vector<std::string>{"Kept"});
}

}  // namespace
}  // namespace tessel
