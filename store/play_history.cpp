/*
 * Keeps play history in two tables: plays gets a row per counted play, play_memory one row per
 * clip with its position and running count. Saving a position is a single upsert, while counting
 * and clearing change several tables and so run in one transaction each. Both tables must be
 * created first, and the videos table, which holds the last play time, must exist too.
 */
#include "store/play_history.h"

namespace tessel {

const std::vector<TableStatement>& playHistoryTableStatements() {
    // Built once on first use; the returned reference stays valid for the rest of the program.
    static const std::vector<TableStatement> statements = {
        // One row per counted play; it only grows until the history is cleared.
        {"plays", R"(
	CREATE TABLE IF NOT EXISTS plays (
		id INTEGER PRIMARY KEY AUTOINCREMENT,
		video_id INTEGER NOT NULL,
		played_at INTEGER NOT NULL DEFAULT (strftime('%s', 'now')),
		seconds_watched INTEGER NOT NULL DEFAULT 0
	);
	)"},
        // One row per clip: the saved position and the count of the log's
        // rows for it, kept up to date with the log, so that reading the
        // page's memory never scans the log.
        {"play_memory", R"(
	CREATE TABLE IF NOT EXISTS play_memory (
		video_id INTEGER PRIMARY KEY,
		position INTEGER NOT NULL DEFAULT 0,
		length INTEGER NOT NULL DEFAULT 0,
		play_count INTEGER NOT NULL DEFAULT 0,
		saved_at INTEGER
	);
	)"},
    };
    return statements;
}

Error createPlayHistoryTables(Library& library, std::string* failedTable) {
    for (const auto& statement : playHistoryTableStatements()) {
        // Each statement commits on its own, so a failure at the second table leaves the first in
        // place. Running again is harmless because of IF NOT EXISTS.
        if (Error err = library.exec(statement.sql)) {
            if (failedTable) *failedTable = statement.table;
            return err;
        }
    }
    return std::nullopt;
}

namespace {

// The update names only its own columns, so saving a position leaves play_count as it is; a new
// row starts with a count of 0.
constexpr const char* kSavePosition =
    "INSERT INTO play_memory (video_id, position, length, saved_at) "
    "VALUES (?, ?, ?, strftime('%s', 'now')) "
    "ON CONFLICT (video_id) DO UPDATE SET position = excluded.position, "
    "length = excluded.length, saved_at = excluded.saved_at";

constexpr const char* kReadPosition = "SELECT position, length FROM play_memory WHERE video_id = ?";

constexpr const char* kLogPlay = "INSERT INTO plays (video_id, seconds_watched) VALUES (?, ?)";
// The mirror case: the first play of a clip inserts a count of 1 with position 0, later ones add 1
// and leave the position alone.
constexpr const char* kAddToCount =
    "INSERT INTO play_memory (video_id, play_count) VALUES (?, 1) "
    "ON CONFLICT (video_id) DO UPDATE SET play_count = play_count + 1";
constexpr const char* kStampLastPlayed =
    "UPDATE videos SET last_played_time = strftime('%s', 'now') WHERE id = ?";

// The LEFT JOIN keeps clips that have no row in videos. They read as last played 0, as do clips
// whose time is NULL.
constexpr const char* kReadMemory =
    "SELECT m.video_id, m.position, m.length, m.play_count, "
    "COALESCE(v.last_played_time, 0) "
    "FROM play_memory m LEFT JOIN videos v ON v.id = m.video_id "
    "ORDER BY m.video_id";

constexpr const char* kForgetPlays = "DELETE FROM plays";
constexpr const char* kForgetMemory = "DELETE FROM play_memory";
constexpr const char* kForgetLastPlayed =
    "UPDATE videos SET last_played_time = NULL WHERE last_played_time IS NOT NULL";

}  // namespace

Error savePlayPosition(Library& library, int64_t videoId, int64_t position, int64_t length) {
    // Negative values are stored as 0, so -5 becomes 0. The row itself stays, because it also
    // carries the play count.
    return library.exec(kSavePosition,
                        {videoId, position > 0 ? position : 0, length > 0 ? length : 0});
}

Result<PlayPosition> getPlayPosition(Library& library, int64_t videoId) {
    // video_id is the primary key, so at most one row comes; with none, the defaults of 0 and 0
    // are returned as a success.
    PlayPosition found;
    Error error = library.query(kReadPosition, {videoId}, [&](const Statement& row) -> Error {
        found = PlayPosition{row.columnInt(0), row.columnInt(1)};
        return std::nullopt;
    });
    if (error) return Result<PlayPosition>::fail(*error);
    return Result<PlayPosition>::ok(found);
}

Error countPlay(Library& library, int64_t videoId, int64_t secondsWatched) {
    // Refused before a transaction starts; 0 seconds is accepted and counts as a play.
    if (secondsWatched < 0) return "seconds watched must not be negative";
    return library.transaction([&](Library::Connection& connection) -> Error {
        // The log row and the count must succeed together, or play_count would drift from the rows
        // in plays.
        if (Error error = connection.exec(kLogPlay, {videoId, secondsWatched})) return error;
        if (Error error = connection.exec(kAddToCount, {videoId})) return error;
        // An id without a row in videos updates nothing and is no error, so the play still counts.
        return connection.exec(kStampLastPlayed, {videoId});
    });
}

Result<OptionalList<PlayMemory>> getPlayMemory(Library& library) {
    std::vector<PlayMemory> memory;
    Error error = library.query(kReadMemory, {}, [&](const Statement& row) -> Error {
        // The values are taken by position: the column order of kReadMemory must match the field
        // order of PlayMemory.
        memory.push_back(PlayMemory{row.columnInt(0), row.columnInt(1), row.columnInt(2),
                                    row.columnInt(3), row.columnInt(4)});
        return std::nullopt;
    });
    if (error) return Result<OptionalList<PlayMemory>>::fail(*error);
    if (memory.empty()) return Result<OptionalList<PlayMemory>>::ok(std::nullopt);
    return Result<OptionalList<PlayMemory>>::ok(std::move(memory));
}

Error clearPlayHistory(Library& library) {
    return library.transaction([](Library::Connection& connection) -> Error {
        if (Error error = connection.exec(kForgetPlays)) return error;
        if (Error error = connection.exec(kForgetMemory)) return error;
        // Only clips with a play time are touched. A failure here also brings back the rows
        // deleted above.
        return connection.exec(kForgetLastPlayed);
    });
}

}  // namespace tessel
