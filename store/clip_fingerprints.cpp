/*
 * Keeps a size, time and edge hash for each clip's file and walks them in three ways: all of them,
 * those of one size and time, or beside every playable clip. The walks share eachRow, which steps
 * a query on the caller's connection and hands over row after row, so nothing is gathered in
 * memory. ensureClipFingerprintTable must have run before any of them, since their queries name
 * its table. The two writing statements are exported as SQL for callers to prepare and bind.
 */
#include "store/clip_fingerprints.h"

namespace tessel {
namespace {

constexpr const char* kCreateTable = R"(
	CREATE TABLE IF NOT EXISTS clip_fingerprints (
		video_id INTEGER PRIMARY KEY,
		file_size INTEGER NOT NULL,
		modified_at INTEGER NOT NULL,
		edge_hash TEXT NOT NULL
	);
	)";

// A file met under a new name is looked up by its size and time.
constexpr const char* kCreateIndex =
    "CREATE INDEX IF NOT EXISTS clip_fingerprints_by_size_and_time ON clip_fingerprints "
    "(file_size, modified_at)";

// The inner join leaves out fingerprints whose clip is no longer in videos.
constexpr const char* kHashedFingerprints =
    "SELECT f.video_id, v.file_path, f.file_size, f.modified_at, f.edge_hash "
    "FROM clip_fingerprints f JOIN videos v ON v.id = f.video_id";
constexpr const char* kFingerprintsWithSizeAndTime =
    "SELECT f.video_id, v.file_path, f.file_size, f.modified_at, f.edge_hash "
    "FROM clip_fingerprints f JOIN videos v ON v.id = f.video_id "
    "WHERE f.file_size = ?1 AND f.modified_at = ?2";

// The LEFT JOIN keeps clips that have no fingerprint yet; their size and time come back NULL and
// reach the caller as absent.
constexpr const char* kPlayableClipsOnRecord =
    "SELECT v.id, v.file_path, f.file_size, f.modified_at "
    "FROM videos v LEFT JOIN clip_fingerprints f ON f.video_id = v.id WHERE v.can_play = 1";
// The same at or under one path: "/" and "0" are neighbours in byte order.
constexpr const char* kPlayableClipsOnRecordUnder =
    "SELECT v.id, v.file_path, f.file_size, f.modified_at "
    "FROM videos v LEFT JOIN clip_fingerprints f ON f.video_id = v.id WHERE v.can_play = 1 "
    "AND (v.file_path = ?1 OR (v.file_path > ?1 || '/' AND v.file_path < ?1 || '0'))";

// Rows are handed over while the statement is still open, and the Statement passed to onRow holds
// the current row only until the next step. Rows delivered before a failure are not taken back, so
// a caller may have seen some of them when an error is returned.
Error eachRow(Library::Connection& connection, const char* sql, const std::vector<SqlValue>& values,
              const std::function<void(const Statement&)>& onRow) {
    auto prepared = connection.prepare(sql);
    if (!prepared) return prepared.error;
    Statement& statement = *prepared.value;
    if (Error error = statement.bind(values)) return error;
    while (true) {
        const Statement::Step step = statement.step();
        if (step == Statement::Step::Done) return std::nullopt;
        if (step == Statement::Step::Failed) return statement.errorText();
        onRow(statement);
    }
}

std::optional<int64_t> optionalInt(const Statement& row, int column) {
    if (row.isNull(column)) return std::nullopt;
    return row.columnInt(column);
}

}  // namespace

// Bind clip id, size, time and hash in that order. A clip already on record has its row
// overwritten, so it never has two fingerprints.
const char* const kRecordFingerprint =
    "INSERT INTO clip_fingerprints (video_id, file_size, modified_at, edge_hash) "
    "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (video_id) DO UPDATE SET "
    "file_size = excluded.file_size, modified_at = excluded.modified_at, "
    "edge_hash = excluded.edge_hash";

// IS NOT compares NULL like a value: a clip with no duration gets one, while a clip that already
// has the same length matches no row and is not written again.
const char* const kRecordDuration =
    "UPDATE videos SET duration = ?2 WHERE id = ?1 AND duration IS NOT ?2";

Error ensureClipFingerprintTable(Library::Connection& connection) {
    if (Error error = connection.exec(kCreateTable)) return error;
    return connection.exec(kCreateIndex);
}

static ClipFingerprint fingerprintOf(const Statement& row) {
    return {row.columnInt(0), row.columnText(1), row.columnInt(2), row.columnInt(3),
            row.columnText(4)};
}

Error eachClipFingerprint(Library::Connection& connection,
                          const std::function<void(const ClipFingerprint&)>& onFingerprint) {
    return eachRow(connection, kHashedFingerprints, {}, [&](const Statement& row) {
        if (!row.isNull(1)) onFingerprint(fingerprintOf(row));
    });
}

Error eachClipFingerprintWith(Library::Connection& connection, int64_t fileSize, int64_t modifiedAt,
                              const std::function<void(const ClipFingerprint&)>& onFingerprint) {
    return eachRow(connection, kFingerprintsWithSizeAndTime, {fileSize, modifiedAt},
                   [&](const Statement& row) {
                       if (!row.isNull(1)) onFingerprint(fingerprintOf(row));
                   });
}

// A null or empty `under` means every clip. With "a/b", the path "a/b/c.mp4" matches because it
// lies between "a/b/" and "a/b0"; "a/bc.mp4" does not, as "c" sorts after "0".
Error eachPlayableClipOnRecord(Library::Connection& connection, const std::string* under,
                               const std::function<void(const ClipOnRecord&)>& onClip) {
    const bool everyClip = !under || under->empty();
    return eachRow(
        connection, everyClip ? kPlayableClipsOnRecord : kPlayableClipsOnRecordUnder,
        everyClip ? std::vector<SqlValue>{} : std::vector<SqlValue>{*under},
        [&](const Statement& row) {
            // A clip without a path has no file to look at and is passed over.
            if (row.isNull(1)) return;
            onClip({row.columnInt(0), row.columnText(1), optionalInt(row, 2), optionalInt(row, 3)});
        });
}

}  // namespace tessel
