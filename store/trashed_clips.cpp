/*
 * Keeps the database side of sending clips to the Trash and bringing them back; the files
 * themselves are moved by the caller. A move is noted in trash_moves first, and recording it as
 * done swaps that note for a row in trashed_clips and marks the clip unplayable. Notes still there
 * afterwards are the unfinished moves, which the caller reads and drops once the files are back.
 * For an undo the Trash places must be read before they are forgotten, because forgetting deletes
 * them.
 */
#include "store/trashed_clips.h"

namespace tessel {
namespace {

// With video_id as the key a clip has at most one Trash place; recording it again replaces the old
// one.
constexpr const char* kCreateTrashedClips = R"(
	CREATE TABLE IF NOT EXISTS trashed_clips (
		video_id INTEGER PRIMARY KEY,
		trash_file TEXT NOT NULL,
		trash_info TEXT NOT NULL,
		trashed_at INTEGER DEFAULT (strftime('%s', 'now'))
	);
	)";
constexpr const char* kCreateTrashMoves = R"(
	CREATE TABLE IF NOT EXISTS trash_moves (
		video_id INTEGER PRIMARY KEY,
		path TEXT NOT NULL,
		device INTEGER NOT NULL,
		inode INTEGER NOT NULL,
		noted_at INTEGER DEFAULT (strftime('%s', 'now'))
	);
	)";
// REPLACE deletes the old row and inserts a new one, so noted_at, not given here, takes the
// current time again.
constexpr const char* kNoteMove =
    "INSERT OR REPLACE INTO trash_moves (video_id, path, device, inode) VALUES (?, ?, ?, ?)";
constexpr const char* kSelectMoves =
    "SELECT video_id, path, device, inode FROM trash_moves ORDER BY video_id";
constexpr const char* kDropMove = "DELETE FROM trash_moves WHERE video_id = ?";
constexpr const char* kSelectFilePath = "SELECT file_path FROM videos WHERE id = ?";
constexpr const char* kRememberTrashed =
    "INSERT OR REPLACE INTO trashed_clips (video_id, trash_file, trash_info) VALUES (?, ?, ?)";
constexpr const char* kMarkUnplayable =
    "UPDATE videos SET can_play = 0, updated_at = strftime('%s', 'now') WHERE id = ?";
// The inner join drops a record whose clip row is gone. The column order is the one readEach
// expects when withPlaces is true.
constexpr const char* kSelectTrashed =
    "SELECT v.file_path, t.trash_file, t.trash_info FROM trashed_clips t "
    "INNER JOIN videos v ON v.id = t.video_id WHERE t.video_id = ?";
constexpr const char* kForgetTrashed = "DELETE FROM trashed_clips WHERE video_id = ?";
constexpr const char* kMarkPlayable =
    "UPDATE videos SET can_play = 1, updated_at = strftime('%s', 'now') WHERE id = ?";

// The table is made on first use, so that a library an older build made
// gains it without a step of its own.
Error ensureTable(Library::Connection& connection) {
    // Both tables are made together because recordTrashedClips writes to one and deletes from the
    // other in the same transaction.
    if (Error error = connection.exec(kCreateTrashedClips)) return error;
    return connection.exec(kCreateTrashMoves);
}

// Reads, for each id, the row of a query on one connection.
Result<std::vector<TrashedClip>> readEach(Library& library, const char* sql, bool withPlaces,
                                          const std::vector<int64_t>& videoIds) {
    std::vector<TrashedClip> clips;
    // Clips come out in the order of the ids. An id without a row adds nothing, so the result can
    // be shorter than videoIds and must not be matched to it by index; an id given twice comes out
    // twice.
    for (int64_t id : videoIds) {
        Error error = library.query(sql, {id}, [&](const Statement& row) -> Error {
            TrashedClip clip{id, row.columnText(0), "", ""};
            // kSelectFilePath yields one column, so the Trash places are read only for the query
            // that has them.
            if (withPlaces) {
                clip.trash_file = row.columnText(1);
                clip.trash_info = row.columnText(2);
            }
            clips.push_back(std::move(clip));
            return std::nullopt;
        });
        // One failed query fails the whole call, and the clips read so far are discarded.
        if (error) return Result<std::vector<TrashedClip>>::fail(*error);
    }
    return Result<std::vector<TrashedClip>>::ok(std::move(clips));
}

}  // namespace

// trash_file and trash_info come back empty; the caller fills them in before passing the clips to
// recordTrashedClips.
Result<std::vector<TrashedClip>> clipsToTrash(Library& library, const std::vector<int64_t>& videoIds) {
    return readEach(library, kSelectFilePath, false, videoIds);
}

Error recordTrashedClips(Library& library, const std::vector<TrashedClip>& clips) {
    return library.transaction([&](Library::Connection& connection) -> Error {
        if (Error error = ensureTable(connection)) return error;
        for (const TrashedClip& clip : clips) {
            if (Error error = connection.exec(kRememberTrashed,
                                              {clip.video_id, clip.trash_file, clip.trash_info}))
                return error;
            if (Error error = connection.exec(kMarkUnplayable, {clip.video_id})) return error;
            // Dropped in the same transaction as the record is written, so an interruption leaves
            // either the note or the record, not a moved file with neither. A clip without a note
            // is no error, as the DELETE then matches no row.
            if (Error error = connection.exec(kDropMove, {clip.video_id})) return error;
        }
        return std::nullopt;
    });
}

Error noteTrashMoves(Library& library, const std::vector<PendingTrashMove>& moves) {
    return library.transaction([&](Library::Connection& connection) -> Error {
        if (Error error = ensureTable(connection)) return error;
        for (const PendingTrashMove& move : moves) {
            if (Error error =
                    connection.exec(kNoteMove, {move.video_id, move.path, move.device, move.inode}))
                return error;
        }
        return std::nullopt;
    });
}

Result<std::vector<PendingTrashMove>> pendingTrashMoves(Library& library) {
    using Answer = Result<std::vector<PendingTrashMove>>;
    // The table may not exist yet in a library where nothing was trashed, and the SELECT would
    // then fail instead of giving an empty list.
    if (Error error = library.exec(kCreateTrashMoves)) return Answer::fail(*error);
    std::vector<PendingTrashMove> moves;
    Error error = library.query(kSelectMoves, {}, [&](const Statement& row) -> Error {
        moves.push_back({row.columnInt(0), row.columnText(1), row.columnInt(2), row.columnInt(3)});
        return std::nullopt;
    });
    if (error) return Answer::fail(*error);
    return Answer::ok(std::move(moves));
}

// Touches trash_moves alone: can_play is not changed until recordTrashedClips runs, so there is
// nothing to restore for a move that was only noted.
Error dropTrashMoves(Library& library, const std::vector<int64_t>& videoIds) {
    return library.transaction([&](Library::Connection& connection) -> Error {
        if (Error error = ensureTable(connection)) return error;
        for (int64_t id : videoIds) {
            if (Error error = connection.exec(kDropMove, {id})) return error;
        }
        return std::nullopt;
    });
}

Result<std::vector<TrashedClip>> trashedClips(Library& library, const std::vector<int64_t>& videoIds) {
    auto connection = library.acquire();
    if (!connection) return Result<std::vector<TrashedClip>>::fail(*connection.error);
    if (Error error = ensureTable(*connection.value))
        return Result<std::vector<TrashedClip>>::fail(*error);
    // Handed back before readEach runs its own queries through the library, so this function does
    // not hold a connection while they run.
    connection.value.reset();
    return readEach(library, kSelectTrashed, true, videoIds);
}

// Marks every given id playable whether or not it had a record, so pass only clips whose files are
// back in place.
Error forgetTrashedClips(Library& library, const std::vector<int64_t>& videoIds) {
    return library.transaction([&](Library::Connection& connection) -> Error {
        if (Error error = ensureTable(connection)) return error;
        for (int64_t id : videoIds) {
            if (Error error = connection.exec(kForgetTrashed, {id})) return error;
            if (Error error = connection.exec(kMarkPlayable, {id})) return error;
        }
        return std::nullopt;
    });
}

}  // namespace tessel
