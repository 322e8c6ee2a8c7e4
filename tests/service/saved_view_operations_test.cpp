// Saved views through the bridge: the page's filter and sort texts come back
// as they were sent, across a restart, and texts that are not bounded JSON
// objects are refused.
#include <string>

#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

// Sends saved views through the dispatcher and compares what comes back with what was sent. One
// test follows two views through saving, a restart, renaming, reordering and deletion; the other
// sends one bad field at a time and expects its error text. The shared fixture is enough, so
// nothing is added to it.
class SavedViewOperations : public ServiceTest {};

TEST_F(SavedViewOperations, RoundTripThroughARestart) {
    EXPECT_EQ(ok("GetSavedViews"), nlohmann::json::array());
    // The key "future" stands for one the service does not know. It must survive, because the
    // filter is later compared as text, not as parsed JSON.
    const std::string filter =
        R"({"tags":[{"category_id":1,"tag_ids":[4,5]}],"min_rating":0,"future":[1]})";
    const std::string sort = R"({"key":"length","descending":true,"seed":0})";
    const auto first = ok("SaveView", {" Long ones ", filter, "cat", sort});
    EXPECT_EQ(first["name"], "Long ones");
    ok("SaveView", {"Other", "{}", "", "{}"});

    // start() opens a library only when there is none, so without this reset the views would be
    // read through the connection that saved them.
    library.reset();
    start("");
    const auto views = ok("GetSavedViews");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]["id"], first["id"]);
    EXPECT_EQ(views[0]["filter_json"], filter);
    EXPECT_EQ(views[0]["search"], "cat");
    EXPECT_EQ(views[0]["sort_json"], sort);
    EXPECT_EQ(views[1]["name"], "Other");

    EXPECT_TRUE(ok("RenameView", {views[1]["id"], "Renamed"}).is_null());
    EXPECT_EQ(call("RenameView", {views[1]["id"], "Long ones"}).error, "view name already exists");
    // The ids go as a single argument, a list in the wanted order.
    EXPECT_TRUE(
        ok("ReorderViews", {nlohmann::json::array({views[1]["id"], views[0]["id"]})}).is_null());
    EXPECT_EQ(ok("GetSavedViews")[0]["name"], "Renamed");
    EXPECT_TRUE(ok("DeleteView", {views[1]["id"]}).is_null());
    EXPECT_EQ(ok("GetSavedViews").size(), 1u);
}

TEST_F(SavedViewOperations, RefusesWhatCannotBeAView) {
    struct Case {
        std::string name, filter, search, sort, error;
    };
    // This is a valid object of 65,536 letters plus 8 characters around them, so only its length
    // can be the reason for refusal.
    const std::string bigFilter = R"({"x":")" + std::string(64 * 1024, 'a') + R"("})";
    const std::vector<Case> cases = {
        {"", "{}", "", "{}", "view name cannot be empty"},
        {"v", "{", "", "{}", "view filter is not a JSON object"},
        {"v", "[1]", "", "{}", "view filter is not a JSON object"},
        {"v", "", "", "{}", "view filter is not a JSON object"},
        {"v", "{} {}", "", "{}", "view filter is not a JSON object"},
        {"v", "{}", "", "\"title\"", "view sort is not a JSON object"},
        {"v", "{}", "", "{\"key\":", "view sort is not a JSON object"},
        {"v", R"({"tags":[null]})", "", "{}", "view filter has tag terms that cannot be read"},
        {"v", R"({"tags":[{"category_id":1,"tag_ids":5}]})", "", "{}",
         "view filter has tag terms that cannot be read"},
        {"v", R"({"tags":{}})", "", "{}", "view filter has tag terms that cannot be read"},
        {"v", R"({"withoutTagIds":[1.5]})", "", "{}",
         "view filter has tag terms that cannot be read"},
        {"v", bigFilter, "", "{}", "view filter is too long"},
        {"v", "{}", std::string(4097, 's'), "{}", "view search is too long"},
        {"v", "{}", "", R"({"k":")" + std::string(1024, 'k') + R"("})", "view sort is too long"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call("SaveView", {c.name, c.filter, c.search, c.sort}).error, c.error)
            << c.filter;
    }
    // Checked once after all cases: no refused call may have stored a view.
    EXPECT_EQ(ok("GetSavedViews"), nlohmann::json::array());
}

}  // namespace
}  // namespace tessel::testing
