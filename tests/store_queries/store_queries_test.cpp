/*
 * Checks the composed filter query against its exact SQL text and arguments, the trimming of names
 * against Unicode white space, and the video lists against a damaged database. The first two tests
 * run tables of cases through functions that need no file. The last one fills a library, closes
 * it, overwrites one page of the file and opens it again, so that the error arises in SQLite while
 * rows are being read.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "store/names.h"
#include "store/videos.h"
#include "tests/support/temp_dir.h"

namespace tessel::testing {
namespace {

TEST(FilterQuery, ComposedTextAndBindingOrder) {
    const std::string head =
        "\n\t\tSELECT DISTINCT v.id, v.title, v.file_path, v.vertical_screen, v.quality_score, "
        "v.can_play"
        "\n\t\tFROM videos v\n\t\tWHERE ";
    const std::string tail = "\n\t\tORDER BY v.created_at ASC";
    // The category id stands in the SQL text itself while the tag ids are bound through marks, so
    // the expected arguments never contain a category.
    auto term = [](const std::string& category, const std::string& marks) {
        return "EXISTS (\n\t\t\t\tSELECT 1 FROM video_tags vt\n\t\t\t\tINNER JOIN tag_categories "
               "tc ON tc.tag_id = "
               "vt.tag_id\n\t\t\t\tWHERE vt.video_id = v.id AND tc.category_id = " +
               category + " AND vt.tag_id IN (" + marks + ")\n\t\t\t)";
    };
    struct Case {
        std::vector<CategoryTagFilter> filters;
        int64_t minRating;
        std::string where;
        std::vector<SqlValue> args;
    };
    // Arguments follow the order of the marks in the text: rating 3 with tags 1, 2 and 7 binds 3,
    // 1, 2, 7. A rating of 0 or below adds no condition, nor does a category without tags.
    // Repeated tags are kept, so 8, 8, 8 needs three marks.
    const Case cases[] = {
        {{{4, {1, 2}}, {9, {7}}},
         3,
         "v.can_play = 1 AND v.quality_score >= ? AND " + term("4", "?,?") + " AND " +
             term("9", "?"),
         {int64_t(3), int64_t(1), int64_t(2), int64_t(7)}},
        {{{4, {1, 2}}, {9, {7}}},
         0,
         "v.can_play = 1 AND " + term("4", "?,?") + " AND " + term("9", "?"),
         {int64_t(1), int64_t(2), int64_t(7)}},
        {{{4, {}}, {5, {}}}, 0, "v.can_play = 1", {}},
        {{}, 5, "v.can_play = 1 AND v.quality_score >= ?", {int64_t(5)}},
        {{{-12, {}}, {-12, {8, 8, 8}}},
         -1,
         "v.can_play = 1 AND " + term("-12", "?,?,?"),
         {int64_t(8), int64_t(8), int64_t(8)}},
        {{{INT64_MAX, {0}}},
         0,
         "v.can_play = 1 AND " + term("9223372036854775807", "?"),
         {int64_t(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ComposedQuery query = composeFilteredQuery(c.filters, c.minRating);
        EXPECT_EQ(query.sql, head + c.where + tail);
        EXPECT_EQ(query.args, c.args);
    }
}

TEST(Names, TrimmingDropsUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    // White space inside a name stays. The cut-off case holds the first two of the three bytes of
    // U+3000 (E3 80 80): the plain space before them goes, and they remain.
    const Case cases[] = {
        {"  Action  ", "Action"},
        {"\t\n\v\f\r x \r\n", "x"},
        {"\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000mid dle\u3000", "mid dle"},
        {"\u200bzero\u200b", "\u200bzero\u200b"},  // zero-width space is not white space
        {"\ufeffbom", "\ufeffbom"},
        {"   ", ""},
        {"", ""},
        {"\xff \xfe", "\xff \xfe"},  // bytes that are not UTF-8 stay
        {" \xe3\x80", "\xe3\x80"},   // a cut-off sequence is no space
        {"中 文", "中 文"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimUnicodeSpace(c.in), c.out) << c.in;
}

// A damaged table page: the list fails with SQLite's error instead of
// coming back empty or cut short.
TEST(ClipList, DamagedLibraryIsAnErrorNotAShortList) {
    TempDir dir;
    const std::string path = dir / "tessel.db";
    {
        // Closed at the end of the block, so the file is complete before its bytes are changed and
        // the Library opened later has no pages cached from before.
        Library library(path);
        ASSERT_EQ(createTables(library), std::nullopt);
        ASSERT_EQ(library.transaction([](Library::Connection& c) -> Error {
            // Long names, stored twice in each row, spread the table over many pages; the check on
            // leaves.size() below confirms there are enough.
            for (int i = 0; i < 3000; ++i) {
                const std::string name =
                    "some/longer/folder/name/clip number " + std::to_string(i) + ".mp4";
                if (Error e =
                        c.exec("INSERT INTO videos (title, file_path, created_at) VALUES (?, ?, ?)",
                               {name, name, int64_t(i)}))
                    return e;
            }
            return std::nullopt;
        }),
                  std::nullopt);
    }
    // Table leaf pages (type 0x0D) past the roots hold only clip rows here;
    // wipe one in the middle.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    constexpr std::streamoff kPage = 4096;
    std::vector<std::streamoff> leaves;
    char type = 0;
    // Page counts from zero here, so 11 is the twelfth page of the file. The loop ends when a read
    // past the end fails.
    for (std::streamoff page = 11; file.seekg(page * kPage) && file.read(&type, 1); ++page)
        if (type == 0x0D) leaves.push_back(page);
    // That failed read leaves the stream in a failed state, in which seekp and write would do
    // nothing.
    file.clear();
    ASSERT_GT(leaves.size(), 10u);
    const std::string garbage(kPage, '\xff');
    // The leaf in the middle has readable rows before it, so a reader that took the error for the
    // end of the rows would return a shortened list.
    file.seekp(leaves[leaves.size() / 2] * kPage);
    file.write(garbage.data(), kPage);
    file.close();

    Library library(path);
    auto urlFor = [](std::string_view p) { return std::string(p); };
    auto listed = getVideoList(library, urlFor);
    EXPECT_EQ(listed.error, "database disk image is malformed");
    EXPECT_FALSE(listed.value.has_value());
    // Every clip has the default rating of 0, so an intact file would give an empty list for a
    // minimum of 1. The error has to come through even though no row matches.
    auto filtered = getFilteredVideos(library, urlFor, {}, 1);
    EXPECT_EQ(filtered.error, "database disk image is malformed");
}

}  // namespace
}  // namespace tessel::testing
