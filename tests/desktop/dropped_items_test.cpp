#include "app/desktop/dropped_items.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using Kind = DropVerdict::Kind;

TEST(DroppedItems, OneLocalFolderIsTakenOtherDropsAreRefused) {
    testing::TempDir temp;
    const std::string folder = temp.path() + "/clips with space";
    const std::string file = temp.path() + "/a.mp4";
    const std::string link = temp.path() + "/link";
    std::filesystem::create_directory(folder);
    std::ofstream(file) << "x";
    std::filesystem::create_directory_symlink(folder, link);
    auto uri = [](const std::string& path) { return "file://" + path; };
    const std::string escaped = "file://" + temp.path() + "/clips%20with%20space";

    struct Case {
        std::vector<std::string> uris;
        Kind kind;
        std::string folder;
    };
    const Case cases[] = {
        {{escaped}, Kind::Folder, folder},
        {{escaped + "/"}, Kind::Folder, folder + "/"},
        {{uri(link)}, Kind::Folder, link},
        {{"file://localhost" + temp.path() + "/clips%20with%20space"}, Kind::Folder, folder},
        {{uri(file)}, Kind::NotFolder, ""},
        {{uri(temp.path() + "/gone")}, Kind::NotFolder, ""},
        {{}, Kind::NotFolder, ""},
        {{escaped, uri(file)}, Kind::Several, ""},
        {{escaped, escaped}, Kind::Several, ""},
        {{"https://example.org/clips/"}, Kind::NotLocal, ""},
        {{"smb://server/share/clips"}, Kind::NotLocal, ""},
        {{"file://elsewhere.example" + temp.path()}, Kind::NotLocal, ""},
        {{"not an address"}, Kind::NotLocal, ""},
    };
    for (const Case& c : cases) {
        DropVerdict verdict = judgeDroppedUris(c.uris);
        std::string shown = c.uris.empty() ? "(none)" : c.uris.front();
        EXPECT_EQ(verdict.kind, c.kind) << shown;
        EXPECT_EQ(verdict.folder, c.folder) << shown;
    }
}

TEST(DroppedItems, UriListLinesWithoutCommentsOrBlanks) {
    EXPECT_EQ(parseUriList("# from a file manager\r\nfile:///a\r\n\r\nfile:///b\n"),
              (std::vector<std::string>{"file:///a", "file:///b"}));
    EXPECT_TRUE(parseUriList("").empty());
}

TEST(DroppedItems, ProblemNamesForThePage) {
    EXPECT_EQ(dropProblemName(Kind::NotFolder), "not-folder");
    EXPECT_EQ(dropProblemName(Kind::Several), "several");
    EXPECT_EQ(dropProblemName(Kind::NotLocal), "not-local");
}

}  // namespace
}  // namespace tessel
