#include "media/scanning/scanner.h"

#include <unordered_set>
#include <vector>

#include "media/clean_path.h"
#include "media/print_line.h"
#include "media/scanning/clip_name.h"
#include "media/scanning/folder_walk.h"
#include "store/scan_statements.h"

namespace tessel {

namespace {

// Adds a row for a clip file the library does not know yet. The look-up
// runs with the insert, in the insert's batch; a failed look-up leaves the
// entry alone without a word.
void addClipIfNew(ScanStatements& statements, const std::string& relativePath,
                  const std::string& title, std::FILE* out) {
    statements.addClipIfNew(relativePath, title, [out, relativePath](const std::string& error) {
        printLine(out, "Error inserting video %s: %s\n", relativePath.c_str(), error.c_str());
    });
}

struct CanPlayUpdate {
    int64_t id;
    bool canPlay;
};

// The playability pass: every row gets can_play 1 when its file was met in
// this scan, else 0. Nothing is written until the whole result set is read.
void updateCanPlayStatus(ScanStatements& statements, const std::unordered_set<std::string>& seen,
                         std::FILE* out) {
    std::vector<CanPlayUpdate> updates;
    const auto failure = statements.eachClip([&](const ScanStatements::ClipRow& row) {
        if (row.unreadable) {
            printLine(out, "Error scanning video row: %s\n", row.unreadable);
            return;
        }
        updates.push_back({row.id, seen.count(row.filePath) > 0});
    });
    if (failure) {
        printLine(out,
                  failure->beforeFirstRow ? "Error querying videos for can_play update: %s\n"
                                          : "Error iterating videos: %s\n",
                  failure->error.c_str());
        return;
    }
    for (const CanPlayUpdate& change : updates) {
        statements.setPlayable(change.id, change.canPlay,
                               [out, id = change.id](const std::string& error) {
                                   printLine(out, "Error updating can_play for video %lld: %s\n",
                                             static_cast<long long>(id), error.c_str());
                               });
        statements.flushIfDue();
    }
    statements.flush();
}

}  // namespace

void scanFolder(const std::string& folder, Library& library, std::FILE* out) {
    if (folder.empty()) return;
    printLine(out, "Scanning video directory: %s\n", folder.c_str());

    ScanStatements statements(library);
    std::unordered_set<std::string> seen;
    const Error walkError = walkFolder(cleanPath(folder), [&](const WalkEntry& entry) {
        statements.flushIfDue();
        if (entry.isDirectory || !hasClipExtension(entry.name)) return;
        // The walk builds relative paths from the names it lists, so forming
        // one cannot fail here.
        std::string relativePath = entry.relativePath;
        for (char& c : relativePath) {
            if (c == '\\') c = '/';
        }
        seen.insert(relativePath);
        addClipIfNew(statements, relativePath, clipTitle(entry.name), out);
    });
    // The walk's own failure is printed after those of its inserts.
    statements.flush();
    if (walkError) printLine(out, "Error scanning video directory: %s\n", walkError->c_str());
    updateCanPlayStatus(statements, seen, out);
}

}  // namespace tessel
