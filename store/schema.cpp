/*
 * Holds the SQL of the library's five tables and runs it in list order. Each statement says IF NOT
 * EXISTS, so running them on an existing library keeps its tables and rows, but a column added
 * here does not reach a table that is already there.
 */
#include "store/library.h"

namespace tessel {

// The list is built once, on the first call, and the reference stays valid afterwards. The link
// tables stand after the tables they refer to.
const std::vector<TableStatement>& tableStatements() {
    static const std::vector<TableStatement> statements = {
        {"videos", R"(
	CREATE TABLE IF NOT EXISTS videos (
		id INTEGER PRIMARY KEY AUTOINCREMENT,
		file_path TEXT NOT NULL UNIQUE,
		title TEXT,
		duration INTEGER,
		file_size INTEGER,
		vertical_screen INTEGER DEFAULT 0,
		quality_score INTEGER DEFAULT 0 CHECK (quality_score >= 0 AND quality_score <= 5),
		last_played_time INTEGER,
		can_play INTEGER DEFAULT 1,
		created_at INTEGER DEFAULT (strftime('%s', 'now')),
		updated_at INTEGER DEFAULT (strftime('%s', 'now'))
	);
	)"},
        {"categories", R"(
	CREATE TABLE IF NOT EXISTS categories (
		id INTEGER PRIMARY KEY AUTOINCREMENT,
		name TEXT UNIQUE NOT NULL,
		description TEXT,
		sort_order INTEGER DEFAULT 0,
		parent_id INTEGER
	);
	)"},
        {"tags", R"(
	CREATE TABLE IF NOT EXISTS tags (
		id INTEGER PRIMARY KEY AUTOINCREMENT,
		name TEXT UNIQUE NOT NULL,
		sort_order INTEGER DEFAULT 0,
		created_at INTEGER DEFAULT (strftime('%s', 'now'))
	);
	)"},
        {"tag_categories", R"(
	CREATE TABLE IF NOT EXISTS tag_categories (
		tag_id INTEGER,
		category_id INTEGER,
		added_at INTEGER,
		PRIMARY KEY (tag_id, category_id),
		FOREIGN KEY (tag_id) REFERENCES tags(id),
		FOREIGN KEY (category_id) REFERENCES categories(id)
	);
	)"},
        {"video_tags", R"(
	CREATE TABLE IF NOT EXISTS video_tags (
		video_id INTEGER,
		tag_id INTEGER,
		added_at INTEGER,
		PRIMARY KEY (video_id, tag_id),
		FOREIGN KEY (video_id) REFERENCES videos(id),
		FOREIGN KEY (tag_id) REFERENCES tags(id)
	);
	)"},
    };
    return statements;
}

// Stops at the first failure and names that table when failedTable is not null. Tables made before
// it are not undone by this loop; calling again passes over them.
Error createTables(Library& library, std::string* failedTable) {
    for (const auto& statement : tableStatements()) {
        if (Error err = library.exec(statement.sql)) {
            if (failedTable) *failedTable = statement.table;
            return err;
        }
    }
    return std::nullopt;
}

}  // namespace tessel
