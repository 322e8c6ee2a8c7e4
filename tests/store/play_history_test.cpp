// The play history's tables beside the five: added to a file an older build
// made, leaving its tables and rows as they were, and kept on a later start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/library.h"
#include "store/play_history.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;

std::vector<std::string> column(Library& library, const std::string& sql) {
    std::vector<std::string> values;
    EXPECT_FALSE(library.query(sql, {}, [&](const Statement& row) -> Error {
        values.push_back(row.columnText(0));
        return std::nullopt;
    }));
    return values;
}

constexpr const char* kTables =
    "SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'table' AND name != "
    "'sqlite_sequence' ORDER BY rowid";

TEST(PlayHistoryTables, JoinAnOlderFileAndKeepItsTablesAndRows) {
    TempDir dir;
    Library library(dir / "tessel.db");
    ASSERT_FALSE(createTables(library));
    ASSERT_FALSE(library.exec("INSERT INTO videos (file_path) VALUES ('a.mp4')"));
    const std::vector<std::string> older = column(library, kTables);
    ASSERT_EQ(older.size(), 5u);

    std::string failed;
    ASSERT_FALSE(createPlayHistoryTables(library, &failed));
    std::vector<std::string> now = column(library, kTables);
    ASSERT_EQ(now.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(now.begin(), now.begin() + 5), older);
    EXPECT_EQ(now[5].substr(0, 7), "plays: ");
    EXPECT_EQ(now[6].substr(0, 13), "play_memory: ");

    ASSERT_FALSE(countPlay(library, 1, 12));
    ASSERT_FALSE(savePlayPosition(library, 1, 40, 90));
    // A later start runs every statement again and changes nothing.
    ASSERT_FALSE(createTables(library));
    ASSERT_FALSE(createPlayHistoryTables(library));
    EXPECT_EQ(column(library, kTables), now);
    EXPECT_EQ(column(library, "SELECT video_id || '/' || seconds_watched FROM plays"),
              std::vector<std::string>{"1/12"});
    EXPECT_EQ(column(library, "SELECT position || '/' || length || '/' || play_count FROM "
                              "play_memory"),
              std::vector<std::string>{"40/90/1"});
    EXPECT_EQ(column(library, "SELECT file_path FROM videos"), std::vector<std::string>{"a.mp4"});
}

}  // namespace
}  // namespace tessel
