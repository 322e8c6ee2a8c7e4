#include "media/scanning/scanner.h"

#include <sys/stat.h>

#include <map>
#include <unordered_set>
#include <vector>

#include "media/clean_path.h"
#include "media/print_line.h"
#include "media/scanning/clip_file_facts.h"
#include "media/scanning/clip_name.h"
#include "media/scanning/folder_walk.h"
#include "media/scanning/relative_path.h"
#include "store/clip_fingerprints.h"
#include "store/scan_statements.h"

namespace tessel {

namespace {

struct CanPlayUpdate {
    int64_t id;
    bool canPlay;
};

struct SizeAndTime {
    int64_t size;
    int64_t modifiedAt;
    auto operator<=>(const SizeAndTime&) const = default;
};

// A clip file met under a path the library may not know, that has the size
// and time of a fingerprint: whether it is a lost clip's file is told once
// the whole walk has shown which files are gone.
struct LateComer {
    std::string relativePath;
    std::string fullPath;
    std::string title;
    SizeAndTime key;
};


class ClipScan {
  public:
    ClipScan(Library& library, std::FILE* out, std::string root)
        : statements_(library), out_(out), root_(std::move(root)) {
        if (Library::Connection* connection = statements_.connection()) {
            eachClipFingerprint(*connection, [this](const ClipFingerprint& fingerprint) {
                fingerprints_.emplace(SizeAndTime{fingerprint.fileSize, fingerprint.modifiedAt},
                                      fingerprint);
            });
        }
    }

    ScanStatements& statements() { return statements_; }

    // Walks `root`/`base` (the whole folder when base is empty); the first
    // error of the walk.
    Error walk(const std::string& base, const std::function<bool(const std::string&)>& stillWritten) {
        const std::string start = base.empty() ? root_ : root_ + "/" + base;
        return walkFolder(start, [&](const WalkEntry& entry) {
            statements_.flushIfDue();
            if (entry.isDirectory || !hasClipExtension(entry.name)) return;
            // The walk builds relative paths from the names it lists, so forming
            // one cannot fail here.
            std::string relativePath =
                entry.relativePath == "." ? base : joinRelative(base, entry.relativePath);
            for (char& c : relativePath) {
                if (c == '\\') c = '/';
            }
            if (stillWritten && stillWritten(relativePath)) return;
            seen_.insert(relativePath);
            meet(relativePath, entry.fullPath, clipTitle(entry.name));
        });
    }

    // After every walk: the late comers take over lost rows or get rows of
    // their own, then every row in scope is marked playable or not.
    void finish(const std::function<bool(const std::string&)>& inScope) {
        statements_.flush();
        placeLateComers();
        statements_.flush();
        updateCanPlayStatus(inScope);
    }

  private:
    void meet(const std::string& relativePath, const std::string& fullPath,
              const std::string& title) {
        struct stat info {};
        if (stat(fullPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            addClipIfNew(relativePath, title);
            return;
        }
        const SizeAndTime key{static_cast<int64_t>(info.st_size),
                              static_cast<int64_t>(info.st_mtime)};
        if (mayBeLostClip(relativePath, key)) {
            lateComers_.push_back({relativePath, fullPath, title, key});
            return;
        }
        addClipIfNew(relativePath, title);
        statements_.setFileSize(relativePath, key.size, ignoreFailure);
    }

    // The file has a fingerprint's size and time, and is not that
    // fingerprint's own file met again.
    bool mayBeLostClip(const std::string& relativePath, const SizeAndTime& key) const {
        const auto [first, last] = fingerprints_.equal_range(key);
        if (first == last) return false;
        for (auto it = first; it != last; ++it) {
            if (it->second.filePath == relativePath) return false;
        }
        return true;
    }

    // Not met by this scan and not in the folder: a scan of a few changed
    // parts meets only those.
    bool isLost(const std::string& filePath) const {
        struct stat info {};
        return !seen_.count(filePath) && lstat((root_ + "/" + filePath).c_str(), &info) != 0;
    }

    void placeLateComers() {
        // Which lost clip each late comer's file is, when it is exactly one.
        std::vector<const ClipFingerprint*> matches(lateComers_.size(), nullptr);
        std::map<int64_t, int> claims;
        for (size_t i = 0; i < lateComers_.size(); ++i) {
            const LateComer& file = lateComers_[i];
            std::vector<const ClipFingerprint*> lost;
            const auto [first, last] = fingerprints_.equal_range(file.key);
            for (auto it = first; it != last; ++it) {
                if (isLost(it->second.filePath)) lost.push_back(&it->second);
            }
            if (lost.empty()) continue;
            const auto hash = readEdgeHash(file.fullPath);
            if (!hash) continue;
            const ClipFingerprint* match = nullptr;
            int count = 0;
            for (const ClipFingerprint* fingerprint : lost) {
                if (fingerprint->edgeHash == hash.value) {
                    match = fingerprint;
                    ++count;
                }
            }
            if (count != 1) continue;
            matches[i] = match;
            ++claims[match->videoId];
        }
        for (size_t i = 0; i < lateComers_.size(); ++i) {
            const LateComer& file = lateComers_[i];
            // Two files that are both the one lost clip: neither is it.
            if (matches[i] && claims[matches[i]->videoId] == 1) {
                statements_.takeOver(matches[i]->videoId, file.relativePath, file.title,
                                     ignoreFailure);
            }
            addClipIfNew(file.relativePath, file.title);
            statements_.setFileSize(file.relativePath, file.key.size, ignoreFailure);
        }
    }

    // Adds a row for a clip file the library does not know yet. The look-up
    // runs with the insert, in the insert's batch; a failed look-up leaves the
    // entry alone without a word.
    void addClipIfNew(const std::string& relativePath, const std::string& title) {
        statements_.addClipIfNew(relativePath, title,
                                 [out = out_, relativePath](const std::string& error) {
                                     printLine(out, "Error inserting video %s: %s\n",
                                               relativePath.c_str(), error.c_str());
                                 });
    }

    // The playability pass: every row gets can_play 1 when its file was met in
    // this scan, else 0. Nothing is written until the whole result set is read.
    void updateCanPlayStatus(const std::function<bool(const std::string&)>& inScope) {
        std::vector<CanPlayUpdate> updates;
        const auto failure = statements_.eachClip([&](const ScanStatements::ClipRow& row) {
            if (row.unreadable) {
                printLine(out_, "Error scanning video row: %s\n", row.unreadable);
                return;
            }
            if (inScope && !inScope(row.filePath)) return;
            updates.push_back({row.id, seen_.count(row.filePath) > 0});
        });
        if (failure) {
            printLine(out_,
                      failure->beforeFirstRow ? "Error querying videos for can_play update: %s\n"
                                              : "Error iterating videos: %s\n",
                      failure->error.c_str());
            return;
        }
        for (const CanPlayUpdate& change : updates) {
            statements_.setPlayable(change.id, change.canPlay,
                                    [out = out_, id = change.id](const std::string& error) {
                                        printLine(out, "Error updating can_play for video %lld: %s\n",
                                                  static_cast<long long>(id), error.c_str());
                                    });
            statements_.flushIfDue();
        }
        statements_.flush();
    }

    // A size or a takeover that could not be written leaves the row as it
    // was; the next scan tries again.
    static void ignoreFailure(const std::string&) {}

    ScanStatements statements_;
    std::FILE* out_;
    const std::string root_;
    std::unordered_set<std::string> seen_;
    std::multimap<SizeAndTime, ClipFingerprint> fingerprints_;
    std::vector<LateComer> lateComers_;
};

}  // namespace

void scanFolder(const std::string& folder, Library& library, std::FILE* out) {
    if (folder.empty()) return;
    printLine(out, "Scanning video directory: %s\n", folder.c_str());

    ClipScan scan(library, out, cleanPath(folder));
    const Error walkError = scan.walk("", nullptr);
    // The walk's own failure is printed after those of its inserts.
    scan.statements().flush();
    if (walkError) printLine(out, "Error scanning video directory: %s\n", walkError->c_str());
    scan.finish(nullptr);
}

bool scanFolderChanges(const std::string& folder, const FolderChanges& changes, Library& library,
                       std::FILE* out) {
    if (folder.empty()) return false;
    ClipScan scan(library, out, cleanPath(folder));
    if (!scan.statements().connected()) return false;
    for (const FolderChanges::Move& move : changes.moves) {
        if (move.isFolder) {
            scan.statements().moveFolder(move.from, move.to, [](const std::string&) {});
        } else if (hasClipExtension(move.to)) {
            const std::string name = move.to.substr(move.to.rfind('/') + 1);
            scan.statements().moveClip(move.from, move.to, clipTitle(name),
                                       [](const std::string&) {});
        }
    }
    scan.statements().flush();
    // A part that is gone has nothing to walk: its rows are marked below.
    for (const std::string& part : changes.parts) scan.walk(part, changes.stillWritten);
    scan.finish([&changes](const std::string& filePath) {
        if (changes.stillWritten && changes.stillWritten(filePath)) return false;
        for (const std::string& part : changes.parts) {
            if (isAtOrUnder(filePath, part)) return true;
        }
        return false;
    });
    return true;
}

}  // namespace tessel
