/*
 * Tests how a drop of URIs is judged: one existing local folder yields its decoded path, and other
 * drops yield a kind that tells the reason and an empty path. The cases use real folders, files
 * and links in a temporary directory, because the verdict depends on what exists on disk.
 * Splitting the dropped text into URIs and naming the problems are checked on their own.
 */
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
    // Does no escaping, so it serves for the names without spaces; the folder with spaces has its
    // URI written out below.
    auto uri = [](const std::string& path) { return "file://" + path; };
    const std::string escaped = "file://" + temp.path() + "/clips%20with%20space";

    struct Case {
        std::vector<std::string> uris;
        Kind kind;
        std::string folder;
    };
    // The path is handed on as dropped: a trailing slash stays and a link is not replaced by its
    // target. The host localhost counts as this machine, another host does not. An empty drop is
    // NotFolder, and the same folder twice is still Several, so the number of URIs decides and not
    // the number of different folders.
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

// A name that is not UTF-8 would reach the page and the settings file as
// other text (U+FFFD for each odd byte): a folder that does not exist.
TEST(DroppedItems, FolderNamedInOtherBytesThanUtf8IsRefused) {
    testing::TempDir temp;
    const std::string odd = temp.path() + "/clips \xff\xfe latin1 caf\xe9";
    std::filesystem::create_directory(odd);
    std::filesystem::create_directory(odd + "/inside");
    // Makes sure that the file system kept the odd bytes in the name; without such a folder the
    // checks below would show nothing.
    ASSERT_TRUE(std::filesystem::is_directory(odd));
    const std::string oddUri = "file://" + temp.path() + "/clips%20%FF%FE%20latin1%20caf%E9";

    // The last form ends in a plain ASCII folder name, so the whole path has to be UTF-8, not just
    // its final part.
    for (const std::string& uri : {oddUri, oddUri + "/", oddUri + "/inside"}) {
        DropVerdict verdict = judgeDroppedUris({uri});
        EXPECT_EQ(verdict.kind, Kind::NameNotUtf8) << uri;
        EXPECT_EQ(verdict.folder, "") << uri;
    }
    // A file or nothing under such a name is refused as before.
    std::ofstream(odd + "/a.mp4") << "x";
    // Being a folder is decided before the encoding: under the same odd name, a file and a path
    // that does not exist both give NotFolder.
    EXPECT_EQ(judgeDroppedUris({oddUri + "/a.mp4"}).kind, Kind::NotFolder);
    EXPECT_EQ(judgeDroppedUris({oddUri + "/gone"}).kind, Kind::NotFolder);
    // Characters outside ASCII in UTF-8 are taken as they are.
    const std::string wide = temp.path() + "/视频 café";
    std::filesystem::create_directory(wide);
    // The escapes are the UTF-8 bytes of the name created above, so decoding them must give back
    // exactly that path.
    DropVerdict verdict =
        judgeDroppedUris({"file://" + temp.path() + "/%E8%A7%86%E9%A2%91%20caf%C3%A9"});
    EXPECT_EQ(verdict.kind, Kind::Folder);
    EXPECT_EQ(verdict.folder, wide);
}

// Lines may end in CRLF or in LF alone, and neither ending may remain in the URIs.
TEST(DroppedItems, UriListLinesWithoutCommentsOrBlanks) {
    EXPECT_EQ(parseUriList("# from a file manager\r\nfile:///a\r\n\r\nfile:///b\n"),
              (std::vector<std::string>{"file:///a", "file:///b"}));
    EXPECT_TRUE(parseUriList("").empty());
}

// These texts are compared letter for letter, so renaming a Kind in the code must leave them as
// they are.
TEST(DroppedItems, ProblemNamesForThePage) {
    EXPECT_EQ(dropProblemName(Kind::NotFolder), "not-folder");
    EXPECT_EQ(dropProblemName(Kind::Several), "several");
    EXPECT_EQ(dropProblemName(Kind::NotLocal), "not-local");
    EXPECT_EQ(dropProblemName(Kind::NameNotUtf8), "name-not-utf8");
}

}  // namespace
}  // namespace tessel
