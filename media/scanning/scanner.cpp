#include "media/scanning/scanner.h"

#include <sys/stat.h>

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "media/clean_path.h"
#include "media/print_line.h"
#include "media/scanning/clip_file_facts.h"
#include "media/scanning/clip_name.h"
#include "media/scanning/folder_walk.h"
#include "media/scanning/library_disk_full.h"
#include "media/scanning/relative_path.h"
#include "media/scanning/walk_ahead.h"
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

using FingerprintIndex = std::multimap<SizeAndTime, ClipFingerprint>;

// A clip file met under a path the library does not know, or whose file is
// not the one on record, that has the size and time of a present clip's
// fingerprint: whether it is that clip's file is told once the whole walk
// has shown which files left their paths.
struct LateComer {
    std::string relativePath;
    std::string fullPath;
    std::string title;
    SizeAndTime key;
    FileTime time;
};

// A file as the scan met it.
struct MetFile {
    int64_t size;
    FileTime time;
};

bool sameFile(const ClipFingerprint& fingerprint, int64_t size, const FileTime& time) {
    return fingerprint.fileSize == size && fingerprint.modified.sameAs(time);
}

// Where a row goes when another clip's file takes its path: no walk ever
// forms a path that begins with "/", and the id keeps it unique.
bool isSetAside(const std::string& filePath) { return !filePath.empty() && filePath[0] == '/'; }

class ClipScan {
  public:
    // Scans `parts` of the folder at `root`; the whole folder when there are
    // none. What is on record is read for those parts only.
    ClipScan(Library& library, std::FILE* out, std::string root, std::vector<std::string> parts,
             WatchedSince since)
        : statements_(library),
          out_(out),
          root_(std::move(root)),
          parts_(std::move(parts)),
          since_(since) {
        Library::Connection* connection = statements_.connection();
        if (!connection) return;
        const auto recordSize = [this](const std::string& filePath, std::optional<int64_t> size) {
            recordedSizes_[filePath] = size;
        };
        if (parts_.empty()) {
            statements_.eachRecordedSize("", recordSize);
            eachClipFingerprint(*connection, since_, [this](const ClipFingerprint& fingerprint) {
                fingerprintsAtPaths_[fingerprint.filePath] = fingerprint;
                fingerprints_.emplace(
                    SizeAndTime{fingerprint.fileSize, fingerprint.modified.seconds}, fingerprint);
            });
        } else {
            for (const std::string& part : parts_) statements_.eachRecordedSize(part, recordSize);
        }
    }

    ScanStatements& statements() { return statements_; }

    // Whether a write of this scan failed for want of room: that is said
    // once for the scan (and while it lasts), not once per clip.
    bool metFullDisk() const { return diskFull_; }

    // Walks `root`/`base` (the whole folder when base is empty); the first
    // error of the walk.
    Error walk(const std::string& base,
               const std::function<bool(const std::string&)>& stillWritten) {
        const std::string start = base.empty() ? root_ : root_ + "/" + base;
        const auto isClip = [](const std::string& name) { return hasClipExtension(name); };
        return walkFolderAhead(
            start,
            [&](const WalkEntry& entry) {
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
                meet(relativePath, entry.fullPath, clipTitle(entry.name), entry.facts);
            },
            isClip);
    }

    // After every walk: the late comers take over lost rows or get rows of
    // their own, then every row in scope is marked playable or not.
    void finish(const std::function<bool(const std::string&)>& stillWritten) {
        statements_.flush();
        placeLateComers();
        statements_.flush();
        updateCanPlayStatus(stillWritten);
        if (!parts_.empty() && since_ > 0) adoptCopies();
    }

  private:
    // `facts` as the walk read them, or null to ask stat here. Only a
    // regular file (a link followed) is a clip: a FIFO, a device or a
    // dangling link is passed over, so its row, if any, is not playable.
    void meet(const std::string& relativePath, const std::string& fullPath,
              const std::string& title, const FileFacts* facts) {
        std::optional<FileFacts> asked;
        if (!facts) {
            struct stat info {};
            if (stat(fullPath.c_str(), &info) == 0) {
                asked = FileFacts{S_ISREG(info.st_mode), static_cast<int64_t>(info.st_size),
                                  static_cast<int64_t>(info.st_mtim.tv_sec),
                                  static_cast<int64_t>(info.st_mtim.tv_nsec)};
                facts = &*asked;
            }
        }
        if (!facts || !facts->isRegular) return;
        seen_.insert(relativePath);
        const SizeAndTime key{facts->size, facts->modifiedAt};
        const FileTime time{facts->modifiedAt, facts->modifiedNs};
        seenFiles_[relativePath] = {facts->size, time};
        if (mayBeMovedClip(relativePath, key, time)) {
            lateComers_.push_back({relativePath, fullPath, title, key, time});
            return;
        }
        record(relativePath, title, key.size);
    }

    // A new path gets its row (with the size), a known one its size when it
    // changed. Rows are never deleted, so a path on record needs no look-up.
    void record(const std::string& relativePath, const std::string& title, int64_t size) {
        const auto known = recordedSizes_.find(relativePath);
        if (known == recordedSizes_.end()) {
            addClipIfNew(relativePath, title, size);
        } else if (known->second != size) {
            statements_.setFileSize(relativePath, size, ignoreFailure);
        }
    }

    // The fingerprints of that size and time: all read at the start of a
    // whole scan, asked for one by one in a scan of a few parts.
    std::pair<FingerprintIndex::const_iterator, FingerprintIndex::const_iterator> fingerprintsWith(
        const SizeAndTime& key) {
        if (!parts_.empty() && keysAsked_.insert(key).second && statements_.connection()) {
            eachClipFingerprintWith(*statements_.connection(), key.size, key.modifiedAt, since_,
                                    [this, &key](const ClipFingerprint& fingerprint) {
                                        fingerprints_.emplace(key, fingerprint);
                                    });
        }
        return fingerprints_.equal_range(key);
    }

    // The fingerprint of the row at a path: all read at the start of a whole
    // scan, asked for here in a scan of a few parts.
    const ClipFingerprint* fingerprintAt(const std::string& relativePath) {
        const auto known = fingerprintsAtPaths_.find(relativePath);
        if (known != fingerprintsAtPaths_.end()) return &known->second;
        if (parts_.empty() || !statements_.connection() || !pathsAsked_.insert(relativePath).second) {
            return nullptr;
        }
        auto found = clipFingerprintAt(*statements_.connection(), relativePath, since_);
        if (!found) return nullptr;
        return &(fingerprintsAtPaths_[relativePath] = std::move(*found));
    }

    // Whether the file may be another clip's, arrived by a move: a clip that
    // was present has a fingerprint of its size and time. A path on record
    // keeps its row while its file is the one on record, or is rewritten in
    // place (then no other clip has its fingerprint).
    bool mayBeMovedClip(const std::string& relativePath, const SizeAndTime& key,
                        const FileTime& time) {
        const ClipFingerprint* own = nullptr;
        if (recordedSizes_.count(relativePath)) {
            own = fingerprintAt(relativePath);
            if (!own || sameFile(*own, key.size, time)) return false;
        }
        const auto [first, last] = fingerprintsWith(key);
        for (auto it = first; it != last; ++it) {
            const ClipFingerprint& other = it->second;
            if (other.present && other.modified.sameAs(time) && (!own || other.videoId != own->videoId)) {
                return true;
            }
        }
        return false;
    }

    // Whether a clip's file is no longer at its path: the path is empty, or
    // holds another file now. A scan of a few changed parts meets only
    // those; the rest is asked of the folder.
    bool isGone(const ClipFingerprint& clip) const {
        if (isSetAside(clip.filePath)) return true;
        const auto met = seenFiles_.find(clip.filePath);
        if (met != seenFiles_.end()) return !sameFile(clip, met->second.size, met->second.time);
        if (seen_.count(clip.filePath)) return false;
        struct stat info {};
        if (stat((root_ + "/" + clip.filePath).c_str(), &info) != 0) {
            return lstat((root_ + "/" + clip.filePath).c_str(), &info) != 0;
        }
        return !sameFile(clip, static_cast<int64_t>(info.st_size),
                         {static_cast<int64_t>(info.st_mtim.tv_sec),
                          static_cast<int64_t>(info.st_mtim.tv_nsec)});
    }

    void placeLateComers() {
        // Which clip each late comer's file is, when it is exactly one that
        // was present and has left its path.
        std::vector<const ClipFingerprint*> matches(lateComers_.size(), nullptr);
        std::map<int64_t, int> claims;
        for (size_t i = 0; i < lateComers_.size(); ++i) {
            const LateComer& file = lateComers_[i];
            const auto [first, last] = fingerprintsWith(file.key);
            const auto hash = readEdgeHash(file.fullPath);
            if (!hash) continue;
            const ClipFingerprint* own = fingerprintAt(file.relativePath);
            // Many files may share a size and a second: the hash narrows them
            // before the folder is asked whether their files are gone.
            const ClipFingerprint* match = nullptr;
            int count = 0;
            for (auto it = first; it != last; ++it) {
                const ClipFingerprint& clip = it->second;
                if (!clip.present || !clip.modified.sameAs(file.time) ||
                    clip.edgeHash != hash.value || (own && clip.videoId == own->videoId)) {
                    continue;
                }
                if (isGone(clip)) {
                    match = &clip;
                    ++count;
                }
            }
            if (count != 1) continue;
            matches[i] = match;
            ++claims[match->videoId];
        }
        // Two files that are both the one clip: neither is it.
        for (size_t i = 0; i < lateComers_.size(); ++i) {
            if (matches[i] && claims[matches[i]->videoId] != 1) matches[i] = nullptr;
        }
        // The rows at the paths the moved files took step aside first, so
        // that swaps and cycles of names find every path free.
        for (size_t i = 0; i < lateComers_.size(); ++i) {
            if (!matches[i]) continue;
            if (const ClipFingerprint* own = fingerprintAt(lateComers_[i].relativePath)) {
                statements_.setAside(own->videoId, ignoreFailure);
            }
        }
        for (size_t i = 0; i < lateComers_.size(); ++i) {
            const LateComer& file = lateComers_[i];
            if (matches[i]) {
                statements_.takeOver(matches[i]->videoId, file.relativePath, file.title,
                                     ignoreFailure);
            }
            // After a takeover the look-up finds the row and nothing is added;
            // should the path have been taken meanwhile, the file keeps the
            // row it has there.
            if (recordedSizes_.count(file.relativePath) && !matches[i]) {
                record(file.relativePath, file.title, file.key.size);
            } else {
                addClipIfNew(file.relativePath, file.title, file.key.size);
            }
        }
    }

    // A move done as a copy and a delete, seen while watching: when a clip
    // that was playable has just gone, and exactly one clip that arrived
    // while watched after it is a copy of it (same size, time and edges)
    // still in place, the gone clip takes over the copy's path, and the
    // copy's fresh row steps aside, unless the user gave it something.
    void adoptCopies() {
        for (const auto& [id, filePath] : justGone_) {
            const ClipFingerprint* gone = fingerprintAt(filePath);
            if (!gone || gone->videoId != id || gone->edgeHash.empty()) continue;
            const auto [first, last] = fingerprintsWith({gone->fileSize, gone->modified.seconds});
            const ClipFingerprint* copy = nullptr;
            int count = 0;
            for (auto it = first; it != last; ++it) {
                const ClipFingerprint& clip = it->second;
                if (clip.videoId == id || !clip.arrivedWhileWatched || !clip.present ||
                    clip.edgeHash != gone->edgeHash || !clip.modified.sameAs(gone->modified) ||
                    isSetAside(clip.filePath) || isGone(clip)) {
                    continue;
                }
                copy = &clip;
                ++count;
            }
            if (count != 1 || copy->videoId < id || !statements_.connection() ||
                clipHoldsUserData(*statements_.connection(), copy->videoId)) {
                continue;
            }
            const std::string name = copy->filePath.substr(copy->filePath.rfind('/') + 1);
            statements_.setAside(copy->videoId, ignoreFailure);
            statements_.takeOver(id, copy->filePath, clipTitle(name), ignoreFailure);
            statements_.setPlayable(id, true, ignoreFailure);
        }
        statements_.flush();
    }

    // Adds a row for a clip file the library does not know yet. The look-up
    // runs with the insert, in the insert's batch; a failed look-up leaves the
    // entry alone without a word.
    void addClipIfNew(const std::string& relativePath, const std::string& title,
                      std::optional<int64_t> size) {
        statements_.addClipIfNew(relativePath, title, size,
                                 [this, relativePath](const std::string& error) {
                                     if (isDiskFullError(error)) {
                                         diskFull_ = true;
                                         return;
                                     }
                                     printLine(out_, "Error inserting video %s: %s\n",
                                               relativePath.c_str(), error.c_str());
                                 });
    }


    // The playability pass: every row gets can_play 1 when its file was met in
    // this scan, else 0. Nothing is written until the whole result set is read.
    // A scan of some parts marks only their rows, and not those of files
    // still being written.
    void updateCanPlayStatus(const std::function<bool(const std::string&)>& stillWritten) {
        std::vector<CanPlayUpdate> updates;
        std::unordered_set<int64_t> listed;
        const auto take = [&](const ScanStatements::ClipRow& row) {
            if (row.unreadable) {
                printLine(out_, "Error scanning video row: %s\n", row.unreadable);
                return;
            }
            if (stillWritten && stillWritten(row.filePath)) return;
            if (!parts_.empty() && !listed.insert(row.id).second) return;
            const bool met = seen_.count(row.filePath) > 0;
            if (!met && row.playable) justGone_.emplace_back(row.id, row.filePath);
            updates.push_back({row.id, met});
        };
        std::optional<ScanStatements::ListFailure> failure;
        if (parts_.empty()) {
            failure = statements_.eachClip(take);
        } else {
            for (const std::string& part : parts_) {
                if ((failure = statements_.eachClipUnder(part, take))) break;
            }
        }
        if (failure) {
            printLine(out_,
                      failure->beforeFirstRow ? "Error querying videos for can_play update: %s\n"
                                              : "Error iterating videos: %s\n",
                      failure->error.c_str());
            return;
        }
        for (const CanPlayUpdate& change : updates) {
            statements_.setPlayable(
                change.id, change.canPlay, [this, id = change.id](const std::string& error) {
                    if (isDiskFullError(error)) {
                        diskFull_ = true;
                        return;
                    }
                    printLine(out_, "Error updating can_play for video %lld: %s\n",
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
    std::unordered_map<std::string, MetFile> seenFiles_;
    const std::vector<std::string> parts_;
    const WatchedSince since_;
    std::unordered_map<std::string, ClipFingerprint> fingerprintsAtPaths_;
    std::unordered_set<std::string> pathsAsked_;
    std::vector<std::pair<int64_t, std::string>> justGone_;
    std::unordered_map<std::string, std::optional<int64_t>> recordedSizes_;
    FingerprintIndex fingerprints_;
    std::set<SizeAndTime> keysAsked_;
    std::vector<LateComer> lateComers_;
    bool diskFull_ = false;
};

}  // namespace

void scanFolder(const std::string& folder, Library& library, std::FILE* out,
                WatchedSince since) {
    if (folder.empty()) return;
    printLine(out, "Scanning video directory: %s\n", folder.c_str());

    ClipScan scan(library, out, cleanPath(folder), {}, since);
    const Error walkError = scan.walk("", nullptr);
    // The walk's own failure is printed after those of its inserts.
    scan.statements().flush();
    if (walkError) printLine(out, "Error scanning video directory: %s\n", walkError->c_str());
    scan.finish(nullptr);
    if (scan.metFullDisk()) {
        noteLibraryDiskFull(out);
    } else if (scan.statements().connected()) {
        noteLibraryDiskRoom(out);
    }
}

bool scanFolderChanges(const std::string& folder, const FolderChanges& changes, Library& library,
                       std::FILE* out) {
    if (folder.empty()) return false;
    if (!changes.moves.empty()) {
        ScanStatements statements(library);
        if (!statements.connected()) return false;
        const auto ignoreFailure = [](const std::string&) {};
        // A moved file brings its row, also onto a path that has one: that
        // row steps aside.
        for (const FolderChanges::Move& move : changes.moves) {
            if (move.isFolder) {
                statements.moveFolder(move.from, move.to, ignoreFailure);
            } else if (hasClipExtension(move.to)) {
                const std::string name = move.to.substr(move.to.rfind('/') + 1);
                statements.moveClip(move.from, move.to, clipTitle(name), ignoreFailure);
            }
        }
        statements.flush();
    }
    if (changes.parts.empty()) return true;
    ClipScan scan(library, out, cleanPath(folder), changes.parts, changes.watchedSince);
    if (!scan.statements().connected()) return false;
    // A part that is gone has nothing to walk: its rows are marked below.
    for (const std::string& part : changes.parts) scan.walk(part, changes.stillWritten);
    scan.finish(changes.stillWritten);
    // Only a whole scan tells that the library is whole again.
    if (scan.metFullDisk()) noteLibraryDiskFull(out);
    return true;
}

}  // namespace tessel
