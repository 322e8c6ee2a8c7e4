#include "media/scanner.h"

#include <cstdarg>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "media/background_task.h"
#include "media/clean_path.h"
#include "media/clip_name.h"
#include "media/folder_walk.h"
#include "store/batch_writer.h"

namespace tessel {

namespace {

constexpr const char* kLookUpClip = "SELECT id FROM videos WHERE file_path = ?";
constexpr const char* kInsertClip =
    "INSERT INTO videos (title, file_path, created_at, updated_at) VALUES (?, ?, "
    "strftime('%s', 'now'), strftime('%s', 'now'))";
constexpr const char* kListClips = "SELECT id, file_path FROM videos";
// A row whose can_play already holds the value is not written at all; the
// test runs when the row is written, so the value a scan writes last still
// stands when two scans overlap.
constexpr const char* kUpdateCanPlay =
    "UPDATE videos SET can_play = ?1, updated_at = strftime('%s', 'now') WHERE id = ?2 AND "
    "can_play IS NOT ?1";

__attribute__((format(printf, 2, 3))) void printLine(std::FILE* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// One scan's statements on one borrowed connection: the playability pass's
// query, and the batch writer that runs the look-ups, inserts and updates.
class ScanStatements {
public:
    explicit ScanStatements(Library& library) {
        auto borrowed = library.acquire();
        if (!borrowed) {
            openError_ = *borrowed.error;
            return;
        }
        connection_ = std::move(borrowed.value);
        writer_.emplace(library, connection_->raw());
    }

    Result<sqlite3_stmt*> get(StatementHandle& slot, const char* sql) {
        if (!connection_) return Result<sqlite3_stmt*>::fail(openError_);
        if (!slot) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(connection_->raw(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
                return Result<sqlite3_stmt*>::fail(sqlite3_errmsg(connection_->raw()));
            }
            slot.reset(stmt);
        }
        sqlite3_reset(slot.get());
        sqlite3_clear_bindings(slot.get());
        return Result<sqlite3_stmt*>::ok(slot.get());
    }

    std::string errorText() const { return sqlite3_errmsg(connection_->raw()); }

    // Absent when no connection could be had: then no look-up succeeds and
    // the pass's query fails, so nothing is ever written.
    std::optional<BatchWriter>& writer() { return writer_; }

    StatementHandle list;

private:
    std::string openError_;
    Library::ConnectionPtr connection_;
    std::optional<BatchWriter> writer_;
};

// Adds a row for a clip file the library does not know yet. The look-up
// runs with the insert, in the insert's batch; a failed look-up leaves the
// entry alone without a word.
void addClipIfNew(BatchWriter& writer, const std::string& relativePath, const std::string& title,
                  std::FILE* out) {
    writer.addUnless(kLookUpClip, {relativePath}, kInsertClip, {title, relativePath},
                     [out, relativePath](const std::string& error) {
                         printLine(out, "Error inserting video %s: %s\n", relativePath.c_str(),
                                   error.c_str());
                     });
}

struct CanPlayUpdate {
    int64_t id;
    int canPlay;
};

// The playability pass: every row gets can_play 1 when its file was met in
// this scan, else 0. Nothing is written until the whole result set is read.
void updateCanPlayStatus(ScanStatements& statements,
                         const std::unordered_set<std::string>& seen, std::FILE* out) {
    auto list = statements.get(statements.list, kListClips);
    if (!list) {
        printLine(out, "Error querying videos for can_play update: %s\n", list.error->c_str());
        return;
    }
    std::vector<CanPlayUpdate> updates;
    for (bool firstStep = true;; firstStep = false) {
        const int rc = sqlite3_step(list.value);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            const std::string error = statements.errorText();
            sqlite3_reset(list.value);
            printLine(out,
                      firstStep ? "Error querying videos for can_play update: %s\n"
                                : "Error iterating videos: %s\n",
                      error.c_str());
            return;
        }
        if (sqlite3_column_type(list.value, 0) != SQLITE_INTEGER) {
            printLine(out, "Error scanning video row: %s\n", "id is not an integer");
            continue;
        }
        const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(list.value, 1));
        if (!path) {
            printLine(out, "Error scanning video row: %s\n", "file_path is NULL");
            continue;
        }
        const std::string filePath(path, static_cast<size_t>(sqlite3_column_bytes(list.value, 1)));
        updates.push_back({sqlite3_column_int64(list.value, 0), seen.count(filePath) ? 1 : 0});
    }
    sqlite3_reset(list.value);

    BatchWriter& writer = *statements.writer();
    for (const CanPlayUpdate& change : updates) {
        writer.add(kUpdateCanPlay, {int64_t{change.canPlay}, change.id},
                   [out, id = change.id](const std::string& error) {
                       printLine(out, "Error updating can_play for video %lld: %s\n",
                                 static_cast<long long>(id), error.c_str());
                   });
        writer.flushIfDue();
    }
    writer.flush();
}

}  // namespace

void scanFolder(const Config& config, Library& library, std::FILE* out) {
    const std::string folder = config.videoPath();
    if (folder.empty()) return;
    printLine(out, "Scanning video directory: %s\n", folder.c_str());

    ScanStatements statements(library);
    std::unordered_set<std::string> seen;
    const Error walkError = walkFolder(cleanPath(folder), [&](const WalkEntry& entry) {
        if (statements.writer()) statements.writer()->flushIfDue();
        if (entry.isDirectory || !hasClipExtension(entry.name)) return;
        // The walk builds relative paths from the names it lists, so forming
        // one cannot fail here.
        std::string relativePath = entry.relativePath;
        for (char& c : relativePath) {
            if (c == '\\') c = '/';
        }
        seen.insert(relativePath);
        if (statements.writer()) {
            addClipIfNew(*statements.writer(), relativePath, clipTitle(entry.name), out);
        }
    });
    // The walk's own failure is printed after those of its inserts.
    if (statements.writer()) statements.writer()->flush();
    if (walkError) printLine(out, "Error scanning video directory: %s\n", walkError->c_str());
    updateCanPlayStatus(statements, seen, out);
}

void scanNewVideos() {
    startBackgroundTask("tessel-scan", [] { scanFolder(appConfig(), appLibrary()); });
}

}  // namespace tessel
