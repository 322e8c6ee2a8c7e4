#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"

namespace tessel {

// How far a pool may grow, and how long a spare worker waits for work.
struct WorkerPoolLimits {
    // Page calls are short database reads and writes, with a few that wait
    // (a folder chooser, a window change on the main thread): some tens of
    // workers keep those from holding up the rest, while two cores gain
    // nothing from more running at once. A page that sends thousands of
    // calls at once sees them queued, not a thread each.
    std::size_t maxThreads = 32;
    // Workers kept when idle; the others end after idleTimeout without work.
    std::size_t coreThreads = 4;
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(20);
    // Jobs waiting for a worker beyond this are refused.
    std::size_t maxQueued = 4096;
};

// Starts a thread that runs body; may throw std::system_error when the
// system has no thread to give (a task limit).
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
std::thread startThread(std::function<void()> body);

// Threads that run submitted jobs. A job goes to an idle worker, else to a
// new one while the pool is below its maximum, else it waits in order for
// the next free worker. Workers beyond the core end when idle. The
// destructor runs the queued jobs, then joins.
class WorkerPool {
  public:
    explicit WorkerPool(std::string threadName, WorkerPoolLimits limits = {},
                        ThreadStarter starter = startThread);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // Takes the job, or refuses it with the reason: the queue is full, or
    // no worker was free and none could be started. A refused job is left
    // with the caller, unrun.
    Error submit(std::function<void()>&& job);

    // Workers alive at this moment, busy or idle.
    std::size_t threadCount();

  private:
    void work();
    // Joins the workers that ended for want of work (outside the lock).
    void joinEnded();

    std::string threadName_;
    WorkerPoolLimits limits_;
    ThreadStarter starter_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::list<std::thread> threads_;
    std::vector<std::thread> ended_;  // gone idle for good, to be joined
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace tessel
