/*
 * Fills the parallel lists of sort values from one query over the playable clips. It first asks
 * whether the fingerprints' table exists and picks the query to match, because a statement naming
 * a missing table would fail to prepare.
 */
#include "store/clip_sort_facts.h"

namespace tessel {
namespace {

// The size the scan wrote, else the fingerprint's.
constexpr const char* kFactsWithFileDates =
    "SELECT v.id, COALESCE(v.duration, 0), COALESCE(v.file_size, f.file_size, 0), "
    "COALESCE(f.modified_at, 0), COALESCE(m.play_count, 0), COALESCE(v.last_played_time, 0) "
    "FROM videos v LEFT JOIN clip_fingerprints f ON f.video_id = v.id "
    "LEFT JOIN play_memory m ON m.video_id = v.id WHERE v.can_play = 1 ORDER BY v.id";
// Yields the same six columns in the same order as the query above, with a constant 0 for the file
// date, so one reading loop serves both.
constexpr const char* kFactsWithoutFileDates =
    "SELECT v.id, COALESCE(v.duration, 0), COALESCE(v.file_size, 0), 0, "
    "COALESCE(m.play_count, 0), COALESCE(v.last_played_time, 0) "
    "FROM videos v LEFT JOIN play_memory m ON m.video_id = v.id WHERE v.can_play = 1 "
    "ORDER BY v.id";

// Asked rather than made: making it would wait for a scan's writes.
constexpr const char* kHasFingerprints =
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'clip_fingerprints'";

}  // namespace

Result<ClipSortFacts> getClipSortFacts(Library& library) {
    bool fingerprinted = false;
    Error error = library.query(kHasFingerprints, {}, [&](const Statement& row) -> Error {
        fingerprinted = row.columnInt(0) > 0;
        return std::nullopt;
    });
    if (error) return Result<ClipSortFacts>::fail(*error);
    ClipSortFacts facts;
    // The order here must match the SELECT lists: all six are integers, so a swap would raise no
    // error and only put values in the wrong list.
    std::vector<int64_t>* columns[] = {&facts.id,        &facts.duration,   &facts.file_size,
                                       &facts.file_date, &facts.play_count, &facts.last_played};
    error = library.query(fingerprinted ? kFactsWithFileDates : kFactsWithoutFileDates, {},
                          [&](const Statement& row) -> Error {
                              // Each row adds one value to every list, which keeps them equally
                              // long and makes one index mean the same clip in all of them.
                              for (int column = 0; column < 6; ++column)
                                  columns[column]->push_back(row.columnInt(column));
                              return std::nullopt;
                          });
    if (error) return Result<ClipSortFacts>::fail(*error);
    return Result<ClipSortFacts>::ok(std::move(facts));
}

}  // namespace tessel
