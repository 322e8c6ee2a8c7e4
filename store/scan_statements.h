#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/error.h"
#include "store/batch_writer.h"
#include "store/clip_fingerprints.h"
#include "store/library.h"

namespace tessel {

// The statements of one folder scan, on one connection borrowed for the
// scan and each prepared once: the look-up by path with the insert it
// guards, the list of every clip row, and the update of a row's can_play.
// Writes are queued and run in short transactions (see BatchWriter).
class ScanStatements {
  public:
    using OnFailure = BatchWriter::OnFailure;

    // One row of the clip list: its id and file path, or why it cannot be read.
    struct ClipRow {
        int64_t id = 0;
        std::string filePath;
        const char* unreadable = nullptr;  // set when the row cannot be used
        bool playable = false;  // its can_play, in the list of some rows only
    };
    // How reading the list failed: the error text, and whether it failed
    // before the first row.
    struct ListFailure {
        std::string error;
        bool beforeFirstRow = true;
    };

    explicit ScanStatements(Library& library);
    ScanStatements(const ScanStatements&) = delete;
    ScanStatements& operator=(const ScanStatements&) = delete;

    // False when no connection could be had: then nothing is queued and the
    // list fails, so nothing is ever written.
    bool connected() const { return writer_.has_value(); }

    // Queues an insert of a clip row (with its file's size, when known)
    // unless a row with this path exists; a failed look-up leaves the clip
    // alone without a word.
    void addClipIfNew(const std::string& filePath, const std::string& title,
                      std::optional<int64_t> fileSize, OnFailure onFailure);

    // Queues the update of a row's can_play; a row that holds the value
    // already is not written.
    void setPlayable(int64_t id, bool playable, OnFailure onFailure);

    // Queues the record of a clip file's size; a row that holds it already is
    // not written.
    void setFileSize(const std::string& filePath, int64_t size, OnFailure onFailure);

    // Queues the move of the row `id` to a file met under another name: its
    // path and title follow the file. Nothing happens when a row has that
    // path already.
    void takeOver(int64_t id, const std::string& filePath, const std::string& title,
                  OnFailure onFailure);

    // Queues the move of a row off its path, which another clip's file has
    // taken: it keeps its data under a path no walk meets ("/gone/<id>/"
    // and the old path), not playable.
    void setAside(int64_t id, OnFailure onFailure);
    // Queues the move of the row of `from` to `to` (a renamed file), and of
    // every row under the folder `fromFolder` to `toFolder` (a moved folder);
    // a row that holds a new path already steps aside (see setAside).
    void moveClip(const std::string& from, const std::string& to, const std::string& title,
                  OnFailure onFailure);
    void moveFolder(const std::string& fromFolder, const std::string& toFolder,
                    OnFailure onFailure);

    // Queues what a clip file was found to be: its fingerprint, and its length.
    void recordFingerprint(int64_t id, int64_t size, const FileTime& modified,
                           const std::string& hash, OnFailure onFailure);
    // The nanoseconds of a fingerprint that lacks them (an older build's).
    void recordFingerprintNanoseconds(int64_t id, int64_t seconds, int64_t nanoseconds,
                                      OnFailure onFailure);
    void recordDuration(int64_t id, int64_t seconds, OnFailure onFailure);

    // The scan's connection, for reading what is on record beside the clip
    // rows; null when none could be had.
    Library::Connection* connection() { return connection_.get(); }

    // Hands the path and recorded size of every clip row at or under the
    // relative path `under` (every row when it is empty) to onRow.
    Error eachRecordedSize(const std::string& under,
                           const std::function<void(const std::string& filePath,
                                                    std::optional<int64_t> fileSize)>& onRow);

    // Like eachClip, for the rows at or under the relative path `under`,
    // with each row's can_play.
    std::optional<ListFailure> eachClipUnder(const std::string& under,
                                             const std::function<void(const ClipRow&)>& onRow);

    // Hands every clip row to onRow, in the table's order.
    std::optional<ListFailure> eachClip(const std::function<void(const ClipRow&)>& onRow);

    // Runs the queued writes when enough are waiting, or all of them.
    void flushIfDue();
    void flush();

  private:
    std::optional<ListFailure> listRows(Statement& statement,
                                        const std::function<void(const ClipRow&)>& onRow,
                                        bool withPlayable);

    std::string openError_;
    Library::ConnectionPtr connection_;
    std::optional<BatchWriter> writer_;
    std::unique_ptr<Statement> list_;
};

}  // namespace tessel
