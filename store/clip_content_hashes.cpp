/*
 * Stores a whole-content hash for each clip and lists the playable clips whose recorded size is
 * shared, the only ones that can turn out to be copies by that size. The listing joins both the
 * fingerprints' table and the hashes' table, so ensureClipContentHashTable has to have succeeded
 * on the library first. Hashes worked out for candidates come back through recordContentHashes and
 * appear with their clips in the next listing.
 */
#include "store/clip_content_hashes.h"

#include "store/clip_fingerprints.h"

namespace tessel {
namespace {

// The primary key allows one hash per clip, and the ON CONFLICT clause of kRecordHash depends on
// it.
constexpr const char* kCreateTable = R"(
	CREATE TABLE IF NOT EXISTS clip_content_hashes (
		video_id INTEGER PRIMARY KEY,
		file_size INTEGER NOT NULL,
		modified_ns INTEGER NOT NULL,
		content_hash TEXT NOT NULL
	);
	)";

// Sizes are compared as the scan recorded them; the search checks each file
// again before it trusts a hash.
constexpr const char* kCandidates =
    "SELECT v.id, v.file_path, v.file_size, f.file_size, f.modified_at, f.edge_hash, "
    "h.file_size, h.modified_ns, h.content_hash "
    "FROM videos v "
    "LEFT JOIN clip_fingerprints f ON f.video_id = v.id "
    "LEFT JOIN clip_content_hashes h ON h.video_id = v.id "
    "WHERE v.can_play = 1 AND v.file_size > 0 AND v.file_path IS NOT NULL AND v.file_size IN ("
    "SELECT file_size FROM videos WHERE can_play = 1 AND file_size > 0 "
    "GROUP BY file_size HAVING COUNT(*) > 1) "
    "ORDER BY v.file_size, v.id";

constexpr const char* kRecordHash =
    "INSERT INTO clip_content_hashes (video_id, file_size, modified_ns, content_hash) "
    "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (video_id) DO UPDATE SET "
    "file_size = excluded.file_size, modified_ns = excluded.modified_ns, "
    "content_hash = excluded.content_hash";

// Columns 3 to 5 come from the fingerprint and 6 to 8 from the content hash. A clip without a row
// in either table has NULLs there from the LEFT JOIN, and that part of the candidate stays absent.
DuplicateCandidate candidateOf(const Statement& row) {
    DuplicateCandidate candidate{row.columnInt(0), row.columnText(1), row.columnInt(2), {}, {}};
    if (!row.isNull(3) && !row.isNull(4) && !row.isNull(5)) {
        candidate.edge = EdgeHashOnRecord{row.columnInt(3), row.columnInt(4), row.columnText(5)};
    }
    if (!row.isNull(6) && !row.isNull(7) && !row.isNull(8)) {
        candidate.content = ContentHashOnRecord{candidate.videoId, row.columnInt(6),
                                                row.columnInt(7), row.columnText(8)};
    }
    return candidate;
}

}  // namespace

Error ensureClipContentHashTable(Library& library) {
    auto connection = library.acquire();
    if (!connection) return connection.error;
    if (Error error = ensureClipFingerprintTable(*connection.value)) return error;
    return connection.value->exec(kCreateTable);
}

// With recorded sizes 500, 500 and 700, the two clips of 500 are handed over and the third is not.
// The callback returns nothing, so it cannot end the walk early.
Error eachDuplicateCandidate(Library& library,
                             const std::function<void(DuplicateCandidate)>& onCandidate) {
    return library.query(kCandidates, {}, [&](const Statement& row) -> Error {
        onCandidate(candidateOf(row));
        return std::nullopt;
    });
}

Error recordContentHashes(Library& library, const std::vector<ContentHashOnRecord>& hashes) {
    if (hashes.empty()) return std::nullopt;
    return library.transaction([&](Library::Connection& connection) -> Error {
        auto prepared = connection.prepare(kRecordHash);
        if (!prepared) return prepared.error;
        Statement& record = *prepared.value;
        for (const ContentHashOnRecord& hash : hashes) {
            // One prepared statement serves every hash. SQLite refuses new values on a statement
            // that has been stepped but not reset, so the reset comes before the bind.
            record.reset();
            if (Error error = record.bind({hash.videoId, hash.fileSize, hash.modifiedNs,
                                           hash.contentHash})) {
                return error;
            }
            if (record.step() == Statement::Step::Failed) return record.errorText();
        }
        return std::nullopt;
    });
}

}  // namespace tessel
