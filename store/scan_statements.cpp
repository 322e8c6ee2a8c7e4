/*
 * Queues the row changes of a folder scan and reads back the clip rows the scan compares with its
 * files. The constructor sets the connection and the writer together or neither: without them the
 * queuing methods do nothing, not even call onFailure, and the reading methods return the stored
 * open error. Moves to a new path are guarded in the SQL itself, so two rows are not brought to
 * one path. The reads run directly on the borrowed connection, so a change still waiting in the
 * queue does not show in them until it has run.
 */
#include "store/scan_statements.h"

#include "store/clip_fingerprints.h"

namespace tessel {
namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// Finds a row whatever its can_play, so an unplayable clip also blocks a second insert for its
// path.
constexpr const char* kFindClipByPath = "SELECT id FROM videos WHERE file_path = ?";
constexpr const char* kInsertClip =
    "INSERT INTO videos (title, file_path, created_at, updated_at) VALUES (?, ?, "
    "strftime('%s', 'now'), strftime('%s', 'now'))";
constexpr const char* kInsertClipWithSize =
    "INSERT INTO videos (title, file_path, created_at, updated_at, file_size) VALUES (?, ?, "
    "strftime('%s', 'now'), strftime('%s', 'now'), ?)";
// Two columns only, so its rows go through listRows with withPlayable false.
constexpr const char* kListClips = "SELECT id, file_path FROM videos";
// At or under one path: "/" and "0" are neighbours in byte order.
constexpr const char* kListClipsUnder =
    "SELECT id, file_path, can_play = 1 FROM videos WHERE file_path = ?1 OR (file_path > ?1 || '/' AND "
    "file_path < ?1 || '0')";
constexpr const char* kRecordedSizes = "SELECT file_path, file_size FROM videos";
// For "trips" the range runs from "trips/" to "trips0": "trips/a.mp4" is in, "trips-old/a.mp4" is
// out because "-" sorts before "/".
constexpr const char* kRecordedSizesUnder =
    "SELECT file_path, file_size FROM videos WHERE file_path = ?1 OR (file_path > ?1 || '/' AND "
    "file_path < ?1 || '0')";
// A row whose can_play already holds the value is not written at all; the
// test runs when the row is written, so the value a scan writes last still
// stands when two scans overlap.
constexpr const char* kSetPlayable =
    "UPDATE videos SET can_play = ?1, updated_at = strftime('%s', 'now') WHERE id = ?2 AND "
    "can_play IS NOT ?1";

// IS NOT treats NULL as a value, so a row without a size gets one; with != the comparison would
// yield NULL and skip that row.
constexpr const char* kSetFileSize =
    "UPDATE videos SET file_size = ?2 WHERE file_path = ?1 AND file_size IS NOT ?2";
// The NOT EXISTS also sees the row itself: if it already has the path ?2, its title stays as it is
// too.
constexpr const char* kTakeOver =
    "UPDATE videos SET file_path = ?2, title = ?3, updated_at = strftime('%s', 'now') WHERE id = "
    "?1 AND NOT EXISTS (SELECT 1 FROM videos WHERE file_path = ?2)";
// A row steps aside for another clip's file that took its path; it keeps
// its data, off every path a walk can meet.
constexpr const char* kSetAside =
    "UPDATE videos SET file_path = '/gone/' || id || '/' || file_path, can_play = 0, updated_at = "
    "strftime('%s', 'now') WHERE id = ?1 AND substr(file_path, 1, 1) != '/'";
// The row at ?2 steps aside when the file renamed from ?1 has a row to bring.
constexpr const char* kSetAsideForMove =
    "UPDATE videos SET file_path = '/gone/' || id || '/' || file_path, can_play = 0, updated_at = "
    "strftime('%s', 'now') WHERE file_path = ?2 AND ?1 != ?2 AND EXISTS (SELECT 1 FROM videos AS "
    "moving WHERE moving.file_path = ?1)";
// Likewise the rows under the folder ?2 that a row under ?1 moves onto.
constexpr const char* kSetAsideForFolderMove =
    "UPDATE videos SET file_path = '/gone/' || id || '/' || file_path, can_play = 0, updated_at = "
    "strftime('%s', 'now') WHERE ?1 != ?2 AND substr(file_path, 1, length(?2)) = ?2 AND EXISTS "
    "(SELECT 1 FROM videos AS moving WHERE moving.file_path = ?1 || substr(videos.file_path, "
    "length(?2) + 1))";
constexpr const char* kMoveClip =
    "UPDATE videos SET file_path = ?2, title = ?3, updated_at = strftime('%s', 'now') WHERE "
    "file_path = ?1 AND NOT EXISTS (SELECT 1 FROM videos WHERE file_path = ?2)";
// ?1 and ?2 end in "/"; substr and length count characters alike.
constexpr const char* kMoveFolder =
    "UPDATE videos SET file_path = ?2 || substr(file_path, length(?1) + 1), updated_at = "
    "strftime('%s', 'now') WHERE substr(file_path, 1, length(?1)) = ?1 AND NOT EXISTS (SELECT 1 "
    "FROM videos AS taken WHERE taken.file_path = ?2 || substr(videos.file_path, length(?1) + 1))";

}  // namespace

// On failure connection_ stays null and writer_ empty, and the error text is kept for the later
// reads.
ScanStatements::ScanStatements(Library& library) {
    auto borrowed = library.acquire();
    if (!borrowed) {
        openError_ = *borrowed.error;
        return;
    }
    connection_ = std::move(borrowed.value);
    // The writer gets the raw handle of connection_, so connection_ must be filled first. It is
    // also declared before writer_ and list_, and so destroyed after both.
    writer_.emplace(library, connection_->raw());
    // Without the table renamed clips are simply not told.
    ensureClipFingerprintTable(*connection_);
}

void ScanStatements::setFileSize(const std::string& filePath, int64_t size, OnFailure onFailure) {
    if (writer_) writer_->add(kSetFileSize, {filePath, size}, std::move(onFailure));
}

void ScanStatements::takeOver(int64_t id, const std::string& filePath, const std::string& title,
                              OnFailure onFailure) {
    if (writer_) writer_->add(kTakeOver, {id, filePath, title}, std::move(onFailure));
}

// Row 7 at "a/b.mp4" goes to "/gone/7/a/b.mp4". The id keeps apart rows set aside from the same
// path at different times, and a path that already starts with "/" is left alone, so a second call
// does not nest it.
void ScanStatements::setAside(int64_t id, OnFailure onFailure) {
    if (writer_) writer_->add(kSetAside, {id}, std::move(onFailure));
}

// Clears the target, then moves. With row 3 at "a.mp4" and row 9 at "b.mp4", moving a to b sends
// row 9 to "/gone/9/b.mp4" and gives row 3 the path "b.mp4". In the other order the NOT EXISTS of
// kMoveClip would find row 9 and change nothing. When no row has the path `from`, both statements
// match nothing.
void ScanStatements::moveClip(const std::string& from, const std::string& to,
                              const std::string& title, OnFailure onFailure) {
    if (!writer_) return;
    // Copied here, since the second write still needs the callback; either write may report
    // through it.
    writer_->add(kSetAsideForMove, {from, to}, onFailure);
    writer_->add(kMoveClip, {from, to, title}, std::move(onFailure));
}

// Takes the folders without a closing slash. Moving "old" to "new" turns "old/x/a.mp4" into
// "new/x/a.mp4": the text from character 5 on is kept, after the 4 of "old/". Titles stay, as the
// file names do not change.
void ScanStatements::moveFolder(const std::string& fromFolder, const std::string& toFolder,
                                OnFailure onFailure) {
    if (!writer_) return;
    // The added slash keeps "old" from matching "older/a.mp4". As in moveClip, rows in the way
    // must step aside before the move.
    writer_->add(kSetAsideForFolderMove, {fromFolder + "/", toFolder + "/"}, onFailure);
    writer_->add(kMoveFolder, {fromFolder + "/", toFolder + "/"}, std::move(onFailure));
}

void ScanStatements::recordFingerprint(int64_t id, int64_t size, const FileTime& modified,
                                       const std::string& hash, OnFailure onFailure) {
    if (!writer_) return;
    // Stays NULL when the file time has no nanoseconds, which keeps an unknown part distinct from
    // zero.
    SqlValue nanoseconds = nullptr;
    if (modified.nanoseconds) {
        // The whole time in nanoseconds, not just the fraction: 5 seconds and 20 nanoseconds give
        // 5000000020. The product fits int64_t up to about 9.2 billion seconds.
        nanoseconds = modified.seconds * kNanosecondsPerSecond + *modified.nanoseconds;
    }
    // The nanoseconds are bound last, after the hash, unlike the order of the time's fields.
    writer_->add(kRecordFingerprint, {id, size, modified.seconds, hash, nanoseconds},
                 std::move(onFailure));
}

void ScanStatements::recordFingerprintNanoseconds(int64_t id, int64_t seconds,
                                                  int64_t nanoseconds, OnFailure onFailure) {
    if (writer_) {
        // Must form the same total as recordFingerprint, or the two would store different values
        // for one file time.
        writer_->add(kRecordFingerprintNanoseconds,
                     {id, seconds * kNanosecondsPerSecond + nanoseconds}, std::move(onFailure));
    }
}

void ScanStatements::recordDuration(int64_t id, int64_t seconds, OnFailure onFailure) {
    if (writer_) writer_->add(kRecordDuration, {id, seconds}, std::move(onFailure));
}

void ScanStatements::addClipIfNew(const std::string& filePath, const std::string& title,
                                  std::optional<int64_t> fileSize, OnFailure onFailure) {
    if (!writer_) return;
    if (fileSize) {
        writer_->addUnless(kFindClipByPath, {filePath}, kInsertClipWithSize,
                           {title, filePath, *fileSize}, std::move(onFailure));
    } else {
        // Leaves file_size out of the insert, so an unknown size is not recorded as 0.
        writer_->addUnless(kFindClipByPath, {filePath}, kInsertClip, {title, filePath},
                           std::move(onFailure));
    }
}

// Prepares its statement anew on each call. Rows handed out before a failing step are not taken
// back, so onRow may have seen part of the list when an error returns.
Error ScanStatements::eachRecordedSize(
    const std::string& under,
    const std::function<void(const std::string&, std::optional<int64_t>)>& onRow) {
    if (!connection_) return openError_;
    auto prepared = connection_->prepare(under.empty() ? kRecordedSizes : kRecordedSizesUnder);
    if (!prepared) return prepared.error;
    Statement& statement = *prepared.value;
    // The query for every row has no parameter to bind.
    if (!under.empty()) {
        if (Error error = statement.bind({under})) return error;
    }
    while (true) {
        const Statement::Step step = statement.step();
        if (step == Statement::Step::Done) return std::nullopt;
        if (step == Statement::Step::Failed) return statement.errorText();
        // A row without a path is passed over silently here, while listRows reports it as
        // unreadable.
        if (statement.isNull(0)) continue;
        std::optional<int64_t> size;
        // NULL must be tested first, since SQLite reads it as the integer 0.
        if (!statement.isNull(1)) size = statement.columnInt(1);
        onRow(statement.columnText(0), size);
    }
}

std::optional<ScanStatements::ListFailure> ScanStatements::eachClipUnder(
    const std::string& under, const std::function<void(const ClipRow&)>& onRow) {
    // Rows that come this way have playable false whatever their can_play, because eachClip does
    // not read it.
    if (under.empty()) return eachClip(onRow);
    if (!connection_) return ListFailure{openError_};
    auto prepared = connection_->prepare(kListClipsUnder);
    if (!prepared) return ListFailure{*prepared.error};
    if (Error error = prepared.value->bind({under})) return ListFailure{*error};
    return listRows(*prepared.value, onRow, true);
}

void ScanStatements::setPlayable(int64_t id, bool playable, OnFailure onFailure) {
    if (!writer_) return;
    // The value is ?1 and the id ?2, the reverse of the method's parameters.
    writer_->add(kSetPlayable, {int64_t{playable ? 1 : 0}, id}, std::move(onFailure));
}

void ScanStatements::flushIfDue() {
    if (writer_) writer_->flushIfDue();
}

void ScanStatements::flush() {
    if (writer_) writer_->flush();
}

// Keeps its statement in list_ for later calls. onRow must not call eachClip again, as the inner
// call would rewind the list being read.
std::optional<ScanStatements::ListFailure> ScanStatements::eachClip(
    const std::function<void(const ClipRow&)>& onRow) {
    if (!connection_) return ListFailure{openError_};
    // A failed prepare leaves list_ null, so the next call tries again.
    if (!list_) {
        auto prepared = connection_->prepare(kListClips);
        if (!prepared) return ListFailure{*prepared.error};
        list_ = std::move(prepared.value);
    }
    list_->reset();
    return listRows(*list_, onRow, false);
}

std::optional<ScanStatements::ListFailure> ScanStatements::listRows(
    Statement& list, const std::function<void(const ClipRow&)>& onRow, bool withPlayable) {
    // firstStep is true for the first step alone, so a failure there tells the caller that onRow
    // has seen no row.
    for (bool firstStep = true;; firstStep = false) {
        const Statement::Step step = list.step();
        if (step == Statement::Step::Done) break;
        if (step == Statement::Step::Failed) {
            // The error text is taken before the reset, which works on the same statement.
            ListFailure failure{list.errorText(), firstStep};
            list.reset();
            return failure;
        }
        ClipRow row;
        // An unusable row still reaches onRow, with id 0 and an empty path, so the callback must
        // check unreadable before using either.
        if (list.columnType(0) != SQLITE_INTEGER) {
            row.unreadable = "id is not an integer";
        } else if (list.isNull(1)) {
            row.unreadable = "file_path is NULL";
        } else {
            row.id = list.columnInt(0);
            row.filePath = list.columnText(1);
            // Column 2 exists only in the query of eachClipUnder; the test of withPlayable keeps
            // it from being read otherwise. A NULL can_play counts as not playable.
            row.playable = withPlayable && list.columnInt(2) != 0;
        }
        onRow(row);
    }
    list.reset();
    return std::nullopt;
}

}  // namespace tessel
