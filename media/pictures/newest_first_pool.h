#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessel {

// A few background threads at low priority that run keyed jobs, the newest
// request first: what the user looks at now goes before what scrolled by.
// A key asked for again while it waits moves to the front instead of
// queueing twice; past `maxWaiting` the oldest waiting jobs are dropped
// (whoever still wants them asks again).
class NewestFirstPool {
  public:
    using Job = std::function<void()>;

    NewestFirstPool(unsigned threads, const char* threadName, int niceness,
                    size_t maxWaiting = 512);
    ~NewestFirstPool();
    NewestFirstPool(const NewestFirstPool&) = delete;
    NewestFirstPool& operator=(const NewestFirstPool&) = delete;

    // Ignored once the pool has stopped.
    void submit(const std::string& key, Job job);

    // Drops the waiting jobs, lets the running ones finish, and ends the
    // threads. Safe to call more than once.
    void stop();
    bool stopped() const;

    // Half the cores, at least one.
    static unsigned defaultThreadCount();

  private:
    struct Waiting {
        std::string key;
        Job job;
    };
    void work(int niceness);

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Waiting> waiting_;  // front is the newest
    std::vector<std::string> running_;
    bool stopping_ = false;
    size_t maxWaiting_;
    const char* threadName_;
    std::vector<std::thread> threads_;
};

}  // namespace tessel
