/*
 * Runs one duplicate search at a time on a single-thread pool and keeps the latest outcome for
 * callers to copy out. start() marks the search as running under lock_ before it submits the job.
 * search() reads files without the lock, takes it only to store the outcome, and emits the event
 * after releasing it. Once a stop is requested, search() returns without storing or announcing
 * anything.
 */
#include "app/service/duplicate_searches.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "media/duplicates/duplicate_search.h"

namespace tessel {
namespace {

// The lowest CPU priority, and the idle class for the disk: the search reads
// whole files, and a clip that plays meanwhile must not wait for them.
constexpr int kNiceness = 19;
constexpr int kIoPriorityWhoThread = 1;  // IOPRIO_WHO_PROCESS: one thread here
constexpr int kIoPriorityIdleClass = 3 << 13;

void readOnlyWhenIdle() {
    // The 0 stands for the calling thread, so this must run on the pool's own thread, as the first
    // step of search().
    syscall(SYS_ioprio_set, kIoPriorityWhoThread, 0, kIoPriorityIdleClass);
}

}  // namespace

DuplicateSearches::DuplicateSearches(const Config& config, Library& library, EventSink& events)
    : config_(config), library_(library), events_(events), pool_(1, "tessel-dups", kNiceness) {}

DuplicateSearches::~DuplicateSearches() { stop(); }

DuplicateSearches::Findings DuplicateSearches::start() {
    std::lock_guard guard(lock_);
    if (!findings_.searching && !stopping_) {
        findings_.searching = true;
        pool_.submit("search", [this] { search(); });
    }
    return findings_;
}

DuplicateSearches::Findings DuplicateSearches::findings() const {
    std::lock_guard guard(lock_);
    return findings_;
}

void DuplicateSearches::stop() {
    // Raised before the pool is stopped, because a running search was given this flag's address to
    // watch.
    stopping_ = true;
    pool_.stop();
}

void DuplicateSearches::search() {
    readOnlyWhenIdle();
    auto found = findDuplicateClips(config_.videoPath(), library_, stdout, &stopping_);
    if (stopping_) return;
    {
        std::lock_guard guard(lock_);
        findings_.searching = false;
        findings_.error = found.error;
        // A failed search replaces only the error; the groups and unreadable paths of the last
        // successful one stay.
        if (!found.error) {
            findings_.groups = std::move(found.value.groups);
            findings_.unreadable.clear();
            for (const UnreadableClip& clip : found.value.unreadable) {
                findings_.unreadable.push_back(clip.filePath);
            }
        }
    }
    events_.emit("duplicates-found", nullptr);
}

}  // namespace tessel
