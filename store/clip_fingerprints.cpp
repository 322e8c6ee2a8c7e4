/*
 * Keeps one row of file facts per clip (size, time, hash) and answers the lookups that match a
 * file to a clip on record. ensureClipFingerprintTable has to succeed before the fingerprint
 * queries, which name its table and the modified_ns column. The readers share eachRow, which
 * streams rows into a callback. Those that answer a ClipFingerprint also share one column list and
 * fingerprintOf, so these two must change together. Writing is left to the exported SQL texts,
 * which callers run with their own bindings.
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

// The nanoseconds since the epoch, beside the whole seconds: added to the
// table later, so an older build that rewrites a fingerprint leaves them
// behind. They count only while they agree with the seconds.
constexpr const char* kAddNanoseconds =
    "ALTER TABLE clip_fingerprints ADD COLUMN modified_ns INTEGER";
constexpr const char* kHasNanoseconds =
    "SELECT 1 FROM pragma_table_info('clip_fingerprints') WHERE name = 'modified_ns'";

// ?1 is the time since which the watch has seen the rows that left (0:
// none), so those count as present too.
#define TESSEL_FINGERPRINT_COLUMNS                                                          \
    "SELECT f.video_id, v.file_path, f.file_size, f.modified_at, f.edge_hash, "            \
    "CASE WHEN f.modified_ns / 1000000000 = f.modified_at THEN f.modified_ns % 1000000000 " \
    "END, v.can_play = 1 OR (?1 > 0 AND v.updated_at >= ?1), "                              \
    "?1 > 0 AND v.created_at >= ?1 "                                                        \
    "FROM clip_fingerprints f JOIN videos v ON v.id = f.video_id "
// With modified_at 1700000000 and modified_ns 1700000000250000000 the division agrees and
// 250000000 comes out. If modified_at alone is rewritten to 1700000050 it disagrees, and the CASE,
// having no ELSE, gives NULL.
constexpr const char* kHashedFingerprints = TESSEL_FINGERPRINT_COLUMNS;
// ?1 is taken by the shared column list, so the filters start at ?2 and the watch time is bound
// first.
constexpr const char* kFingerprintsWithSizeAndTime =
    TESSEL_FINGERPRINT_COLUMNS "WHERE f.file_size = ?2 AND f.modified_at = ?3";
constexpr const char* kFingerprintAtPath = TESSEL_FINGERPRINT_COLUMNS "WHERE v.file_path = ?2";
#undef TESSEL_FINGERPRINT_COLUMNS

constexpr const char* kHoldsUserData =
    "SELECT 1 FROM videos WHERE id = ?1 AND (IFNULL(quality_score, 0) != 0 OR EXISTS (SELECT 1 "
    "FROM video_tags WHERE video_id = ?1))";

// The LEFT JOIN keeps clips without a fingerprint; their size and times come back NULL and reach
// the caller as empty optionals.
constexpr const char* kPlayableClipsOnRecord =
    "SELECT v.id, v.file_path, f.file_size, f.modified_at, "
    "CASE WHEN f.modified_ns / 1000000000 = f.modified_at THEN f.modified_ns % 1000000000 END "
    "FROM videos v LEFT JOIN clip_fingerprints f ON f.video_id = v.id WHERE v.can_play = 1";
// The same at or under one path: "/" and "0" are neighbours in byte order.
constexpr const char* kPlayableClipsOnRecordUnder =
    "SELECT v.id, v.file_path, f.file_size, f.modified_at, "
    "CASE WHEN f.modified_ns / 1000000000 = f.modified_at THEN f.modified_ns % 1000000000 END "
    "FROM videos v LEFT JOIN clip_fingerprints f ON f.video_id = v.id WHERE v.can_play = 1 "
    "AND (v.file_path = ?1 OR (v.file_path > ?1 || '/' AND v.file_path < ?1 || '0'))";

// A callback must read its columns before it returns, because the next step replaces them, and it
// cannot end the loop early. When a step fails, the rows before it have already been handed over.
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

// NULL is tested first because SQLite reads it as integer 0, which would pass for a real size or
// time.
std::optional<int64_t> optionalInt(const Statement& row, int column) {
    if (row.isNull(column)) return std::nullopt;
    return row.columnInt(column);
}

}  // namespace

// A second write for a clip replaces all four facts together, so NULL bound to ?5 clears the
// nanoseconds of the earlier file.
const char* const kRecordFingerprint =
    "INSERT INTO clip_fingerprints (video_id, file_size, modified_at, edge_hash, modified_ns) "
    "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (video_id) DO UPDATE SET "
    "file_size = excluded.file_size, modified_at = excluded.modified_at, "
    "edge_hash = excluded.edge_hash, modified_ns = excluded.modified_ns";

const char* const kRecordFingerprintNanoseconds =
    "UPDATE clip_fingerprints SET modified_ns = ?2 WHERE video_id = ?1";

// IS NOT treats NULL as a value: a NULL duration takes 90, while a row already at 90 is not
// written again.
const char* const kRecordDuration =
    "UPDATE videos SET duration = ?2 WHERE id = ?1 AND duration IS NOT ?2";

// Can be run repeatedly: the table and index are made only when absent, and the column is looked
// for first because adding it twice is an error.
Error ensureClipFingerprintTable(Library::Connection& connection) {
    if (Error error = connection.exec(kCreateTable)) return error;
    if (Error error = connection.exec(kCreateIndex)) return error;
    bool hasNanoseconds = false;
    if (Error error = eachRow(connection, kHasNanoseconds, {},
                              [&](const Statement&) { hasNanoseconds = true; })) {
        return error;
    }
    if (hasNanoseconds) return std::nullopt;
    // Another connection may add the column first.
    Error added = connection.exec(kAddNanoseconds);
    if (added && added->find("duplicate column") != std::string::npos) return std::nullopt;
    return added;
}

// Reads by position. The nanoseconds (column 5) go into the struct ahead of the hash (column 4),
// so the order here is not the order of the columns.
static ClipFingerprint fingerprintOf(const Statement& row) {
    return {row.columnInt(0),
            row.columnText(1),
            row.columnInt(2),
            {row.columnInt(3), optionalInt(row, 5)},
            row.columnText(4),
            row.columnInt(6) != 0,
            row.columnInt(7) != 0};
}

Error eachClipFingerprint(Library::Connection& connection, WatchedSince since,
                          const std::function<void(const ClipFingerprint&)>& onFingerprint) {
    return eachRow(connection, kHashedFingerprints, {since}, [&](const Statement& row) {
        if (!row.isNull(1)) onFingerprint(fingerprintOf(row));
    });
}

Error eachClipFingerprintWith(Library::Connection& connection, int64_t fileSize, int64_t modifiedAt,
                              WatchedSince since,
                              const std::function<void(const ClipFingerprint&)>& onFingerprint) {
    return eachRow(connection, kFingerprintsWithSizeAndTime, {since, fileSize, modifiedAt},
                   [&](const Statement& row) {
                       if (!row.isNull(1)) onFingerprint(fingerprintOf(row));
                   });
}

// The query's error is not passed on: a failure before any row looks the same as a path without a
// fingerprint.
std::optional<ClipFingerprint> clipFingerprintAt(Library::Connection& connection,
                                                 const std::string& filePath, WatchedSince since) {
    std::optional<ClipFingerprint> found;
    eachRow(connection, kFingerprintAtPath, {since, filePath},
            [&](const Statement& row) { found = fingerprintOf(row); });
    return found;
}

bool clipHoldsUserData(Library::Connection& connection, int64_t videoId) {
    bool holds = false;
    // Unknown counts as holding: nothing is moved off it then.
    if (eachRow(connection, kHoldsUserData, {videoId}, [&](const Statement&) { holds = true; })) {
        return true;
    }
    return holds;
}

Error eachPlayableClipOnRecord(Library::Connection& connection, const std::string* under,
                               const std::function<void(const ClipOnRecord&)>& onClip) {
    // An empty path means the whole library. For "a/b" the range takes "a/b" and "a/b/x.mp4" but
    // not "a/bc.mp4", which sorts after "a/b0".
    const bool everyClip = !under || under->empty();
    return eachRow(
        connection, everyClip ? kPlayableClipsOnRecord : kPlayableClipsOnRecordUnder,
        everyClip ? std::vector<SqlValue>{} : std::vector<SqlValue>{*under},
        [&](const Statement& row) {
            if (row.isNull(1)) return;
            onClip({row.columnInt(0), row.columnText(1), optionalInt(row, 2), optionalInt(row, 3),
                     optionalInt(row, 4)});
        });
}

}  // namespace tessel
