#include "media/scanning/folder_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "media/clean_path.h"
#include "media/scanning/clip_facts.h"
#include "media/scanning/clip_name.h"
#include "media/scanning/library_disk_full.h"
#include "media/scanning/relative_path.h"
#include "media/scanning/scanner.h"

namespace tessel {
namespace {

using Clock = std::chrono::steady_clock;

// IN_ONLYDIR makes adding a watch fail with ENOTDIR for anything but a folder, which watchTree
// takes as a folder gone. IN_EXCL_UNLINK silences files that were deleted but are still being
// written.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

std::string readLimit() {
    std::ifstream file("/proc/sys/fs/inotify/max_user_watches");
    std::string value;
    file >> value;
    // "?" stands in when the limit cannot be read, so the note still makes sense.
    return value.empty() ? "?" : value;
}

// The folders watched and what happened in them since the last look.
class Watches {
  public:
    Watches(const std::string& root, const FolderWatchTiming& timing)
        : root_(root), timing_(timing), fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

    int fd() const { return fd_.get(); }
    const std::string& problem() const { return problem_; }

    // Watches the folder and every folder below it; false when one could not be.
    bool watchTree(const std::string& relative) {
        if (!fd_) {
            problem_ = std::string("inotify: ") + std::strerror(errno);
            return false;
        }
        std::vector<std::string> folders{relative};
        bool complete = true;
        while (!folders.empty()) {
            const std::string folder = std::move(folders.back());
            folders.pop_back();
            const std::string path = folder.empty() ? root_ : root_ + "/" + folder;
            // The watch is set before the folder is listed, so a subfolder made in between shows
            // up in the listing, in an event, or in both. Watching it twice does no harm: inotify
            // returns the same descriptor for the same folder.
            const int wd = inotify_add_watch(fd_.get(), path.c_str(), kFolderEvents);
            if (wd < 0) {
                // A folder gone meanwhile needs no watch.
                if (errno == ENOENT || errno == ENOTDIR) continue;
                problem_ = path + ": " + std::strerror(errno);
                complete = false;
                // The user's watch limit is reached, so going on with the other folders would fail
                // too. Other errors cost just the one folder and what lies below it.
                if (errno == ENOSPC) return false;
                continue;
            }
            folders_[wd] = folder;
            listSubfolders(path, folder, folders);
        }
        return complete;
    }

    // Reads every event waiting; false when the kernel lost some.
    bool readEvents() {
        alignas(inotify_event) char buffer[64 * 1024];
        bool complete = true;
        while (true) {
            const ssize_t length = read(fd_.get(), buffer, sizeof buffer);
            // The descriptor does not block, so a read fails once the queue is empty.
            if (length <= 0) break;
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // The name's length varies, and `len` counts its padding, so this lands on the
                // next event.
                at += sizeof(inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    complete = false;
                    continue;
                }
                take(*event);
            }
        }
        return complete;
    }

    // Whether a failed watch was met while taking events.
    bool watchFailed() const { return watchFailed_; }

    // Whether the clip folder, or a disk under it, went from under the watch.
    bool folderLost() const { return folderLost_; }

    // The changes ready to be brought in; they leave the watch.
    FolderChanges takeReady(Clock::time_point now) {
        FolderChanges changes;
        // Must come first: an expired move becomes a pending change that is ready in this same
        // call.
        expireMoves(now);
        changes.moves = std::move(moves_);
        // A moved-from vector has no promised content, so it is emptied explicitly.
        moves_.clear();
        for (auto it = pending_.begin(); it != pending_.end();) {
            // A closed file needs a short wait, while one without a close must have had no event
            // for the `quiet` time. With settle 1 s and quiet 10 s, a file last written at 5 s is
            // ready at 15 s, but one closed at 5 s is ready at 6 s.
            const auto wait = it->second.closed ? timing_.settle : timing_.quiet;
            if (now - it->second.last >= wait) {
                changes.parts.push_back(it->first);
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        return changes;
    }

    // True while the latest event for the path was a creation or a write with no close after it,
    // and the path has not been handed out yet.
    bool stillWritten(const std::string& path) const {
        const auto it = pending_.find(path);
        return it != pending_.end() && !it->second.closed;
    }

    // How long until the next change may be ready; none when nothing waits.
    std::optional<Clock::duration> nextReady(Clock::time_point now) const {
        std::optional<Clock::time_point> next;
        const auto sooner = [&](Clock::time_point at) {
            if (!next || at < *next) next = at;
        };
        for (const auto& [path, change] : pending_) {
            sooner(change.last + (change.closed ? timing_.settle : timing_.quiet));
        }
        for (const auto& [cookie, move] : unpairedMoves_) sooner(move.at + timing_.settle);
        // Matched moves need no waiting.
        if (!moves_.empty()) sooner(now);
        if (!next) return std::nullopt;
        // A change already due would give a negative time, which poll would take as waiting
        // forever.
        return std::max(Clock::duration::zero(), *next - now);
    }

  private:
    struct Change {
        Clock::time_point last;
        // Tells which of the two waits applies: `settle` when true, `quiet` when false.
        bool closed;
    };
    // The first half of a rename, kept under the event's cookie until the second half arrives with
    // the same cookie.
    struct MoveOut {
        std::string from;
        bool isFolder;
        Clock::time_point at;
    };

    // Appends to the caller's list and does not recurse; watchTree takes the new folders from
    // there in turn.
    void listSubfolders(const std::string& path, const std::string& folder,
                        std::vector<std::string>& folders) {
        std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
        if (!dir) return;
        while (const dirent* entry = readdir(dir.get())) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                isFolder = lstat((path + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            if (isFolder) folders.push_back(joinRelative(folder, name));
        }
    }

    // A new event replaces the old entry, so the wait starts over and a path is pending once
    // however many events it had.
    void note(const std::string& path, bool closed) { pending_[path] = {Clock::now(), closed}; }

    void take(const inotify_event& event) {
        const auto folder = folders_.find(event.wd);
        if (folder == folders_.end()) return;
        // The clip folder itself deleted, moved away or unmounted, or a disk
        // under it unmounted: what is watched is no longer the folder.
        if ((event.mask & IN_UNMOUNT) ||
            (folder->second.empty() && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))) {
            folderLost_ = true;
        }
        if (event.mask & IN_IGNORED) {
            folders_.erase(folder);
            return;
        }
        // The other folders are told by their parents.
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return;
        if (event.len == 0) return;
        const std::string path = joinRelative(folder->second, event.name);
        const bool isFolder = event.mask & IN_ISDIR;
        if (!isFolder && !hasClipExtension(event.name)) return;
        if (event.mask & IN_MOVED_FROM) {
            unpairedMoves_[event.cookie] = {path, isFolder, Clock::now()};
        } else if (event.mask & IN_MOVED_TO) {
            const auto out = unpairedMoves_.find(event.cookie);
            if (out != unpairedMoves_.end()) {
                moves_.push_back({out->second.from, path, isFolder});
                if (isFolder) renameFolders(out->second.from, path);
                note(out->second.from, true);
                unpairedMoves_.erase(out);
            } else if (isFolder && !watchTree(path)) {
                watchFailed_ = true;
            }
            note(path, true);
        } else if (event.mask & IN_CREATE) {
            if (isFolder && !watchTree(path)) watchFailed_ = true;
            note(path, isFolder);
        } else if (event.mask & IN_MODIFY) {
            note(path, false);
        } else if (event.mask & (IN_CLOSE_WRITE | IN_DELETE)) {
            note(path, true);
        }
    }

    void renameFolders(const std::string& from, const std::string& to) {
        for (auto& [wd, folder] : folders_) {
            // After "a/b" is renamed to "c", the folder "a/b/x" becomes "c" + "/x".
            if (isAtOrUnder(folder, from)) folder = to + folder.substr(from.size());
        }
    }

    // A move whose other half never came left the folder: what it was is gone,
    // and a folder's watches with it.
    void expireMoves(Clock::time_point now) {
        for (auto it = unpairedMoves_.begin(); it != unpairedMoves_.end();) {
            if (now - it->second.at < timing_.settle) {
                ++it;
                continue;
            }
            // The watches would otherwise follow the folder to its new place and report changes
            // there under its old path.
            if (it->second.isFolder) unwatchFolders(it->second.from);
            note(it->second.from, true);
            // note() stamped the present time, which would add a second wait. With settle 1 s, a
            // move at 10.0 s seen at 11.2 s has waited long enough and leaves at once.
            pending_[it->second.from].last = it->second.at;
            it = unpairedMoves_.erase(it);
        }
    }

    void unwatchFolders(const std::string& under) {
        for (auto it = folders_.begin(); it != folders_.end();) {
            if (isAtOrUnder(it->second, under)) {
                // The kernel answers with an IN_IGNORED event, which take() drops because the
                // entry is erased here.
                inotify_rm_watch(fd_.get(), it->first);
                it = folders_.erase(it);
            } else {
                ++it;
            }
        }
    }

    const std::string root_;
    const FolderWatchTiming timing_;
    UniqueFd fd_;
    std::string problem_;
    bool watchFailed_ = false;
    bool folderLost_ = false;
    // Watch descriptor to path relative to the root; the root itself is the empty string.
    std::unordered_map<int, std::string> folders_;
    // Ordered by path, so a folder is handed out before what lies in it.
    std::map<std::string, Change> pending_;
    std::unordered_map<uint32_t, MoveOut> unpairedMoves_;
    std::vector<FolderChanges::Move> moves_;
};

// Which folder a path names: its device and inode; none when it is not there.
struct FolderIdentity {
    bool there = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

FolderIdentity identityOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    return {true, info.st_dev, info.st_ino};
}

// The mount points at or under the clip folder, from the mount table, which
// tells when it changes (POLLPRI): a disk mounted or unmounted there shows
// no inotify event inside the folder.
class MountsUnder {
  public:
    explicit MountsUnder(std::string root)
        : root_(std::move(root)), fd_(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {
        points_ = read();
    }

    int fd() const { return fd_.get(); }

    // Reads the table again; whether the mount points under the folder changed.
    bool changed() {
        std::set<std::string> now = read();
        if (now == points_) return false;
        points_ = std::move(now);
        return true;
    }

  private:
    std::set<std::string> read() {
        std::set<std::string> points;
        if (!fd_ || lseek(fd_.get(), 0, SEEK_SET) != 0) return points;
        std::string table;
        char buffer[16384];
        ssize_t n;
        while ((n = ::read(fd_.get(), buffer, sizeof buffer)) > 0) table.append(buffer, n);
        std::istringstream lines(table);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string field, point;
            for (int i = 0; i < 5 && fields >> field; ++i) point = field;
            point = unescape(point);
            if (point == root_ || point.rfind(root_ + "/", 0) == 0) points.insert(point);
        }
        return points;
    }

    // The table writes a space, tab, line break and backslash as \ooo.
    static std::string unescape(const std::string& text) {
        std::string plain;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 3 < text.size()) {
                const std::string digits = text.substr(i + 1, 3);
                if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                    plain.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                    i += 3;
                    continue;
                }
            }
            plain.push_back(text[i]);
        }
        return plain;
    }

    const std::string root_;
    UniqueFd fd_;
    std::set<std::string> points_;
};

}  // namespace

std::string watchLimitNote(const std::string& problem) {
    return "Cannot watch every folder of the clip folder (" + problem +
           "); the system allows each user fs.inotify.max_user_watches = " + readLimit() +
           " watches. Raise it with \"sudo sysctl fs.inotify.max_user_watches=524288\" (and a "
           "line \"fs.inotify.max_user_watches=524288\" in /etc/sysctl.d/90-inotify.conf to keep "
           "it). Until then the whole folder is scanned again every minute.";
}

FolderWatch::FolderWatch(std::string folder, Library& library, Hooks hooks,
                         FolderWatchTiming timing)
    : folder_(std::move(folder)),
      library_(library),
      hooks_(std::move(hooks)),
      timing_(timing),
      since_(std::time(nullptr)),
      wakeUp_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "tessel-watch");
        run();
    });
}

// Blocks until the thread ends. Reading clip facts stops at the next clip, but a scan already
// under way is finished first. The hooks run on that thread, so they must not destroy this object:
// it would join itself.
FolderWatch::~FolderWatch() {
    // Set before the wake-up, so the thread finds it when poll returns.
    stopping_ = true;
    const uint64_t one = 1;
    if (write(wakeUp_.get(), &one, sizeof one) < 0) {
        // The thread also looks at `stopping_` at least every rescan.
    }
    thread_.join();
}

bool FolderWatch::waitUntilWatching() const {
    while (setUp_.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // 0 means set-up is still going on, 1 that every folder is watched, 2 that some are not. The
    // value is set once and does not tell of watches that fail later.
    return setUp_.load() == 1;
}

void FolderWatch::run() {
    const std::string root = cleanPath(folder_);
    auto watches = std::make_unique<Watches>(root, timing_);
    bool watchingAll = watches->watchTree("");
    setUp_ = watchingAll ? 1 : 2;
    FolderIdentity identity = identityOf(root);
    MountsUnder mounts(root);
    bool told = false;
    const auto tellOnce = [&] {
        if (told) return;
        told = true;
        if (hooks_.onWatchFailed) hooks_.onWatchFailed(watches->problem());
    };
    if (!watchingAll) tellOnce();
    auto nextRescan = Clock::now() + timing_.rescanEvery;
    // While the library's disk is full, the pause before the next try
    // doubles, up to a limit, so that a disk full for long is not scanned
    // (and logged) every few seconds.
    Clock::duration fullRetry = timing_.lookAgainEvery;
    auto nextFullRetry = Clock::now() + fullRetry;
    const auto scanWhole = [&] {
        scanFolder(folder_, library_, stdout, since_);
        recordClipFacts(folder_, library_, {}, &stopping_);
        if (hooks_.onChanged) hooks_.onChanged();
    };

    while (!stopping_) {
        const auto now = Clock::now();
        std::optional<Clock::duration> wait = watches->nextReady(now);
        const auto atMost = [&](Clock::duration limit) { wait = wait ? std::min(*wait, limit) : limit; };
        if (!watchingAll) atMost(std::max(Clock::duration::zero(), nextRescan - now));
        // A folder that is gone is looked for again; a library whose disk
        // is full is scanned again once there may be room.
        if (!identity.there) atMost(timing_.lookAgainEvery);
        if (libraryDiskIsFull()) atMost(std::max(Clock::duration::zero(), nextFullRetry - now));
        pollfd waits[4] = {{watches->fd(), POLLIN, 0},
                           {wakeUp_.get(), POLLIN, 0},
                           {mounts.fd(), POLLPRI, 0},
                           {libraryDiskFullSignal(), POLLIN, 0}};
        const int timeout =
            wait ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count())
                 : -1;
        poll(waits, 4, timeout);
        if (stopping_) break;
        if (waits[3].revents & POLLIN) {
            uint64_t news = 0;
            if (read(libraryDiskFullSignal(), &news, sizeof news) < 0) {
                // Taken by another watch: the state is what counts.
            }
            // Room is looked for after a pause, not at once.
            fullRetry = timing_.lookAgainEvery;
            nextFullRetry = Clock::now() + fullRetry;
            continue;
        }

        bool rescanAll = false;
        if (watches->fd() >= 0 && !watches->readEvents()) rescanAll = true;
        const bool mountsChanged = (waits[2].revents & (POLLPRI | POLLERR)) && mounts.changed();
        if (watches->folderLost() || mountsChanged || !identity.there) {
            const FolderIdentity now = identityOf(root);
            if (now != identity || watches->folderLost() || mountsChanged) {
                // What is there now is watched from the start, and the library
                // follows it: the clips of a folder gone or unmounted are no
                // longer playable, those of the folder there now are.
                const bool wasThere = identity.there;
                identity = now;
                watches = std::make_unique<Watches>(root, timing_);
                watchingAll = identity.there && watches->watchTree("");
                if (identity.there && !watchingAll) tellOnce();
                nextRescan = Clock::now() + timing_.rescanEvery;
                scanWhole();
                if ((identity.there || wasThere) && hooks_.onFollowedAgain) {
                    hooks_.onFollowedAgain(identity.there);
                }
                continue;
            }
        }
        if (watches->watchFailed() && watchingAll) {
            watchingAll = false;
            nextRescan = Clock::now() + timing_.rescanEvery;
            tellOnce();
        }
        if (identity.there && !watchingAll && Clock::now() >= nextRescan) {
            rescanAll = true;
            nextRescan = Clock::now() + timing_.rescanEvery;
        }
        if (libraryDiskIsFull() && Clock::now() >= nextFullRetry) {
            rescanAll = true;
            fullRetry = std::min<Clock::duration>(fullRetry * 2, timing_.lookAgainEvery * 32);
            nextFullRetry = Clock::now() + fullRetry;
        }

        FolderChanges changes = watches->takeReady(Clock::now());
        if (rescanAll) {
            scanWhole();
            continue;
        }
        if (changes.parts.empty() && changes.moves.empty()) continue;
        Watches& current = *watches;
        changes.stillWritten = [&current](const std::string& path) {
            return current.stillWritten(path);
        };
        changes.watchedSince = since_;
        scanFolderChanges(folder_, changes, library_);
        recordClipFacts(folder_, library_, changes.parts, &stopping_);
        if (hooks_.onChanged) hooks_.onChanged();
    }
}

}  // namespace tessel
