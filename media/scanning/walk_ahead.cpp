/*
 * Runs walkFolder on a second thread and hands its entries to the caller's thread in batches. Each
 * entry is copied, since it outlives the walk's callback, and travels through a bounded queue
 * guarded by one mutex and one condition variable. The walk waits when the queue is full, the
 * caller when it is empty, and the last batch carries the end mark.
 */
#include "media/scanning/walk_ahead.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tessel {

namespace {

constexpr size_t kEntriesPerBatch = 256;
constexpr size_t kMostBatchesAhead = 8;

struct OwnedEntry {
    std::string fullPath;
    std::string relativePath;
    std::string name;
    bool isDirectory;
    std::optional<FileFacts> facts;
};

using Batch = std::vector<OwnedEntry>;

// The batches between the two threads.
class Handover {
  public:
    // The walk's side: waits while the caller is far behind. Dropped once
    // the caller has stopped taking.
    void give(Batch batch, bool last) {
        std::unique_lock lock(mutex_);
        // With 8 batches of 256 waiting, 2048 entries, the walk pauses here; abandonment also ends
        // the wait, so the walk can run to its end.
        changed_.wait(lock, [this] { return ready_.size() < kMostBatchesAhead || abandoned_; });
        if (!abandoned_ && !batch.empty()) ready_.push_back(std::move(batch));
        if (last) ended_ = true;
        changed_.notify_all();
    }

    // The caller's side: the next batch, or nothing once the walk has ended.
    std::optional<Batch> take() {
        std::unique_lock lock(mutex_);
        // The end mark alone does not stop the caller: batches still queued are handed out first.
        changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
        if (ready_.empty()) return std::nullopt;
        Batch batch = std::move(ready_.front());
        ready_.pop_front();
        changed_.notify_all();
        return batch;
    }

    void abandon() {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> ready_;
    bool ended_ = false;
    bool abandoned_ = false;
};

}  // namespace

Error walkFolderAhead(const std::string& root, const std::function<void(const WalkEntry&)>& visit,
                      const std::function<bool(const std::string&)>& examine) {
    Handover handover;
    Error walkError;
    std::thread walker([&] {
        Batch batch;
        walkError = walkFolder(
            root,
            [&](const WalkEntry& entry) {
                batch.push_back(
                    {entry.fullPath, entry.relativePath, entry.name, entry.isDirectory,
                     entry.facts ? std::optional<FileFacts>(*entry.facts) : std::nullopt});
                if (batch.size() >= kEntriesPerBatch) {
                    handover.give(std::move(batch), false);
                    batch = {};
                }
            },
            examine);
        handover.give(std::move(batch), true);
    });
    // Should a visit throw, the walk still ends and is joined.
    struct JoinAtEnd {
        Handover& handover;
        std::thread& walker;
        ~JoinAtEnd() {
            // Abandoning must come before the join: a walk waiting on a full queue would otherwise
            // never finish.
            handover.abandon();
            walker.join();
        }
    } joinAtEnd{handover, walker};
    while (std::optional<Batch> batch = handover.take()) {
        for (const OwnedEntry& entry : *batch) {
            // The facts pointer leads into the batch, so it holds only during the visit.
            visit(WalkEntry{entry.fullPath, entry.relativePath, entry.name, entry.isDirectory,
                            entry.facts ? &*entry.facts : nullptr});
        }
    }
    // Readable before the join: the walk sets the error before it marks the end under the mutex.
    return walkError;
}

}  // namespace tessel
