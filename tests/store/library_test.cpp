/*
 * Exercises the Library class on real SQLite files, each in a temporary folder of its own. The
 * schema tests compare what createTables leaves in the file with its exact text and check which
 * constraints take effect. The transaction tests return errors from the body and then look at what
 * the file still holds. The last test lets several threads write through one shared Library and
 * counts the rows afterwards. Functions that can fail return an Error that is empty on success,
 * which is why success is asserted with the FALSE macros.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "store/library.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;

// Gives the first column of the last row read. The start value of -1 remains when no row arrives,
// so a failed query cannot pass for a count of 0.
int64_t countRows(Library& library, const std::string& sql) {
    int64_t count = -1;
    Error err = library.query(sql, {}, [&](const Statement& row) -> Error {
        count = row.columnInt(0);
        return std::nullopt;
    });
    EXPECT_FALSE(err) << *err;
    return count;
}

// Ordering by rowid lists the tables in the order they were created. sqlite_sequence is left out
// because SQLite adds it by itself as soon as a table uses AUTOINCREMENT.
std::vector<std::string> schemaOf(Library& library) {
    std::vector<std::string> statements;
    library.query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' ORDER BY rowid",
                  {}, [&](const Statement& row) -> Error {
                      statements.push_back(row.columnText(0));
                      return std::nullopt;
                  });
    return statements;
}

TEST(LibrarySchema, TablesAreCreatedWithTheirExactText) {
    TempDir dir;
    Library library(dir / "tessel.db");
    ASSERT_FALSE(createTables(library));
    // SQLite keeps the text of a CREATE TABLE statement up to its closing parenthesis, so the line
    // breaks and tabs inside are compared too. What surrounds the statement is not kept, which is
    // why it is checked separately below.
    std::vector<std::string> expected = {
        "CREATE TABLE videos (\n"
        "\t\tid INTEGER PRIMARY KEY AUTOINCREMENT,\n"
        "\t\tfile_path TEXT NOT NULL UNIQUE,\n"
        "\t\ttitle TEXT,\n"
        "\t\tduration INTEGER,\n"
        "\t\tfile_size INTEGER,\n"
        "\t\tvertical_screen INTEGER DEFAULT 0,\n"
        "\t\tquality_score INTEGER DEFAULT 0 CHECK (quality_score >= 0 AND quality_score <= 5),\n"
        "\t\tlast_played_time INTEGER,\n"
        "\t\tcan_play INTEGER DEFAULT 1,\n"
        "\t\tcreated_at INTEGER DEFAULT (strftime('%s', 'now')),\n"
        "\t\tupdated_at INTEGER DEFAULT (strftime('%s', 'now'))\n"
        "\t)",
        "CREATE TABLE categories (\n"
        "\t\tid INTEGER PRIMARY KEY AUTOINCREMENT,\n"
        "\t\tname TEXT UNIQUE NOT NULL,\n"
        "\t\tdescription TEXT,\n"
        "\t\tsort_order INTEGER DEFAULT 0,\n"
        "\t\tparent_id INTEGER\n"
        "\t)",
        "CREATE TABLE tags (\n"
        "\t\tid INTEGER PRIMARY KEY AUTOINCREMENT,\n"
        "\t\tname TEXT UNIQUE NOT NULL,\n"
        "\t\tsort_order INTEGER DEFAULT 0,\n"
        "\t\tcreated_at INTEGER DEFAULT (strftime('%s', 'now'))\n"
        "\t)",
        "CREATE TABLE tag_categories (\n"
        "\t\ttag_id INTEGER,\n"
        "\t\tcategory_id INTEGER,\n"
        "\t\tadded_at INTEGER,\n"
        "\t\tPRIMARY KEY (tag_id, category_id),\n"
        "\t\tFOREIGN KEY (tag_id) REFERENCES tags(id),\n"
        "\t\tFOREIGN KEY (category_id) REFERENCES categories(id)\n"
        "\t)",
        "CREATE TABLE video_tags (\n"
        "\t\tvideo_id INTEGER,\n"
        "\t\ttag_id INTEGER,\n"
        "\t\tadded_at INTEGER,\n"
        "\t\tPRIMARY KEY (video_id, tag_id),\n"
        "\t\tFOREIGN KEY (video_id) REFERENCES videos(id),\n"
        "\t\tFOREIGN KEY (tag_id) REFERENCES tags(id)\n"
        "\t)",
    };
    EXPECT_EQ(schemaOf(library), expected);
    // The statements themselves open with a line break and a tab and close with ");", a line break and a tab.
    for (const auto& statement : tableStatements()) {
        std::string sql = statement.sql;
        EXPECT_EQ(sql.substr(0, 2), "\n\t");
        EXPECT_EQ(sql.substr(sql.size() - 6), "\n\t);\n\t");
    }
}

TEST(LibrarySchema, SecondCreationKeepsEveryRow) {
    TempDir dir;
    {
        // The block closes this Library before the file is opened again, so the row counted below
        // has to come from the file.
        Library library(dir / "tessel.db");
        ASSERT_FALSE(createTables(library));
        ASSERT_FALSE(library.exec("INSERT INTO videos (file_path, title) VALUES (?, ?)", {std::string("a.mp4"), std::string("a")}));
    }
    Library reopened(dir / "tessel.db");
    ASSERT_FALSE(createTables(reopened));
    EXPECT_EQ(countRows(reopened, "SELECT COUNT(*) FROM videos"), 1);
}

TEST(LibrarySchema, ConstraintsAsDeclared) {
    TempDir dir;
    Library library(dir / "tessel.db");
    ASSERT_FALSE(createTables(library));
    // Foreign keys are declared but not enforced.
    EXPECT_FALSE(library.exec("INSERT INTO video_tags (video_id, tag_id) VALUES (99, 98)"));
    EXPECT_FALSE(library.exec("INSERT INTO tag_categories (tag_id, category_id) VALUES (97, 96)"));
    // The rating stays within 0 to 5.
    ASSERT_FALSE(library.exec("INSERT INTO videos (file_path) VALUES ('x.mp4')"));
    // 6 is the first value above the range. The row inserted just before is needed: an UPDATE that
    // touches no row would succeed without testing the constraint.
    Error outOfRange = library.exec("UPDATE videos SET quality_score = 6");
    ASSERT_TRUE(outOfRange);
    EXPECT_NE(outOfRange->find("CHECK constraint failed"), std::string::npos) << *outOfRange;
    // An identifier is never given out twice, even after its row is gone.
    ASSERT_FALSE(library.exec("INSERT INTO categories (name) VALUES ('a')"));
    ASSERT_FALSE(library.exec("INSERT INTO categories (name) VALUES ('b')"));
    ASSERT_FALSE(library.exec("DELETE FROM categories WHERE name = 'b'"));
    // The ids run a = 1, b = 2, then c = 3. Without AUTOINCREMENT SQLite would take the largest id
    // present plus one, and c would get the 2 that b had.
    ASSERT_FALSE(library.exec("INSERT INTO categories (name) VALUES ('c')"));
    EXPECT_EQ(countRows(library, "SELECT id FROM categories WHERE name = 'c'"), 3);
    // The default rollback journal stays.
    int64_t walRows = countRows(library, "SELECT COUNT(*) FROM pragma_journal_mode WHERE journal_mode = 'delete'");
    // The condition leaves one row if the journal mode is "delete" and none for another mode such
    // as "wal", so 1 is the passing answer.
    EXPECT_EQ(walRows, 1);
}

TEST(LibraryTransaction, FirstFailureRollsBackEverything) {
    TempDir dir;
    Library library(dir / "tessel.db");
    ASSERT_FALSE(createTables(library));
    // The first insert succeeds and the second breaks the NOT NULL rule. Returning that error from
    // the body makes transaction roll back and hand the error on, so the count of 0 shows that the
    // first row went too.
    Error err = library.transaction([](Library::Connection& c) -> Error {
        if (Error e = c.exec("INSERT INTO categories (name) VALUES ('kept?')")) return e;
        return c.exec("INSERT INTO categories (name) VALUES (NULL)");  // NOT NULL fails
    });
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("NOT NULL"), std::string::npos) << *err;
    EXPECT_EQ(countRows(library, "SELECT COUNT(*) FROM categories"), 0);

    // A body that ends without an error is committed. The count of 2 also confirms that nothing of
    // the failed attempt above came back.
    EXPECT_FALSE(library.transaction([](Library::Connection& c) -> Error {
        if (Error e = c.exec("INSERT INTO categories (name) VALUES ('one')")) return e;
        return c.exec("INSERT INTO categories (name) VALUES ('two')");
    }));
    EXPECT_EQ(countRows(library, "SELECT COUNT(*) FROM categories"), 2);
}

TEST(LibraryTransaction, ConnectionReturnsToThePoolClean) {
    TempDir dir;
    Library library(dir / "tessel.db");
    ASSERT_FALSE(createTables(library));
    // A failed body leaves no open transaction behind on the pooled connection.
    library.transaction([](Library::Connection&) -> Error { return std::string("stop"); });
    ASSERT_FALSE(library.exec("INSERT INTO categories (name) VALUES ('after')"));
    // A second Library sees committed rows only. Had the stopped transaction stayed open on the
    // pooled connection, the insert above would have become part of it and the count here would be
    // 0.
    Library other(dir / "tessel.db");
    EXPECT_EQ(countRows(other, "SELECT COUNT(*) FROM categories"), 1);
}

// Writers from many threads wait for each other instead of failing with
// "database is locked"; nothing is lost.
TEST(LibraryConcurrency, ManyWritersLoseNothing) {
    TempDir dir;
    Library library(dir / "tessel.db");
    ASSERT_FALSE(createTables(library));
    constexpr int kThreads = 6, kEach = 40;
    std::atomic<int> failures{0};
    // One slot for each thread, sized before they start, so no lock is needed to write them; the
    // shared counter is atomic instead. A later failure in the same thread overwrites the earlier
    // text.
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Thread number and index make the path unique, as in t2/5.mp4. Both
                // videos.file_path and tags.name are UNIQUE, so a repeated path would fail for a
                // reason unrelated to locking.
                std::string path = "t" + std::to_string(t) + "/" + std::to_string(i) + ".mp4";
                Error err;
                // Every third round writes two tables in one transaction; the others do a single
                // insert followed by a read, so both kinds of writer compete for the file.
                if (i % 3 == 0) {
                    err = library.transaction([&](Library::Connection& c) -> Error {
                        if (Error e = c.exec("INSERT INTO videos (file_path) VALUES (?)", {path})) return e;
                        return c.exec("INSERT INTO tags (name) VALUES (?)", {path});
                    });
                } else {
                    err = library.exec("INSERT INTO videos (file_path) VALUES (?)", {path});
                    if (!err) {
                        // A reader holding a result set while others write.
                        err = library.query("SELECT id FROM videos", {}, [](const Statement&) { return Error(); });
                    }
                }
                if (err) {
                    ++failures;
                    // The number in front tells which kind of round failed: 0 is the transaction,
                    // 1 and 2 are the insert with its read.
                    errors[t] = std::to_string(i % 3) + ": " + *err;
                }
            }
        });
    }
    // All threads must have ended before their error slots are read and the rows are counted.
    for (auto& thread : threads) thread.join();
    for (const auto& e : errors) EXPECT_EQ(e, "");
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(countRows(library, "SELECT COUNT(*) FROM videos"), kThreads * kEach);
    // Rounds 0, 3, up to 39 add a tag, which makes (40 + 2) / 3 = 14 for each thread and 84 in
    // all, beside 6 * 40 = 240 videos.
    EXPECT_EQ(countRows(library, "SELECT COUNT(*) FROM tags"), kThreads * ((kEach + 2) / 3));
}

}  // namespace
}  // namespace tessel
