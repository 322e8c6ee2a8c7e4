#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessel {

// Threads that run submitted jobs. The pool grows whenever every worker is
// busy, so a job never waits behind a blocked one; idle workers wait for
// the next job. The destructor runs the queued jobs, then joins.
class WorkerPool {
  public:
    explicit WorkerPool(std::string threadName);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    void submit(std::function<void()> job);

  private:
    void work();

    std::string threadName_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace tessel
