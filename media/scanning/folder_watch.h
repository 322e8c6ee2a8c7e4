#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "media/unique_fd.h"
#include "store/clip_fingerprints.h"
#include "store/library.h"

namespace tessel {

// How soon the watch acts.
struct FolderWatchTiming {
    // A change is taken once its file has been closed and nothing more
    // happened to it for this long (a copy's last writes, a move's pair).
    std::chrono::milliseconds settle{200};
    // A file that is written but not closed counts as complete once it has
    // been left alone for this long.
    std::chrono::milliseconds quiet{3000};
    // With a folder that cannot be watched, the whole folder is scanned
    // again this often.
    std::chrono::milliseconds rescanEvery{60000};
    // A clip folder that is gone is looked for this often, and a library
    // whose disk was full is scanned again after this long (the pause
    // doubling up to 32 times this while the disk stays full).
    std::chrono::milliseconds lookAgainEvery{2000};
};

// Keeps the library in step with the clip folder while the program runs:
// the folder and every folder below it are watched with inotify, and each
// change, once complete, is brought into the library (a renamed or moved
// clip keeps its row). When a folder cannot be watched (the system's limit
// on watches, or any other error) the watch says so once through
// `onWatchFailed` and scans the whole folder every `rescanEvery` from then
// on. The clip folder deleted and made again, moved away and replaced, or a
// disk at or under it mounted or unmounted: the watch starts anew on what
// is there now, scans the whole folder, and tells `onFollowedAgain`
// (whether a folder is there; a folder gone is looked for every
// `lookAgainEvery`). While the library's disk is full, the folder is
// scanned again after a pause, until a scan finds room. `onChanged` follows
// each change brought in. All run on the watch's own thread, which the
// destructor stops and waits for.
class FolderWatch {
  public:
    struct Hooks {
        std::function<void()> onChanged;
        std::function<void(const std::string& problem)> onWatchFailed;
        std::function<void(bool folderThere)> onFollowedAgain;
    };

    FolderWatch(std::string folder, Library& library, Hooks hooks,
                FolderWatchTiming timing = FolderWatchTiming());
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Whether every folder has its watch by now (for tests and benchmarks):
    // waits until the watches are set up.
    bool waitUntilWatching() const;

  private:
    void run();

    const std::string folder_;
    Library& library_;
    const Hooks hooks_;
    const FolderWatchTiming timing_;
    // Clips that leave while watched may come back as moves.
    const WatchedSince since_;
    UniqueFd wakeUp_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> setUp_{0};  // 0 not yet, 1 every folder watched, 2 some folder not
    std::thread thread_;
};

// The line that says a folder cannot be watched, naming the system's limit
// and how to raise it.
std::string watchLimitNote(const std::string& problem);

}  // namespace tessel
