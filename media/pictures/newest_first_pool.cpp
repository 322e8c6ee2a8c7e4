/*
 * Runs keyed jobs on worker threads that share a queue, a list of running keys and a stop flag
 * under one mutex. submit() puts a job at the front and wakes a worker, which takes from the
 * front, runs the job unlocked and then strikes its key off the list.
 */
#include "media/pictures/newest_first_pool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace tessel {

// Only the pointer to the name is kept, so the text must last until each thread has read it.
NewestFirstPool::NewestFirstPool(unsigned threads, const char* threadName, int niceness,
                                 size_t maxWaiting)
    : maxWaiting_(std::max<size_t>(1, maxWaiting)), threadName_(threadName) {
    for (unsigned i = 0; i < std::max(1u, threads); ++i) {
        threads_.emplace_back([this, niceness] { work(niceness); });
    }
}

NewestFirstPool::~NewestFirstPool() { stop(); }

unsigned NewestFirstPool::defaultThreadCount() {
    return std::max(1u, std::thread::hardware_concurrency() / 2);
}

void NewestFirstPool::submit(const std::string& key, Job job) {
    {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        // The same picture being made already: its answer will come.
        if (std::find(running_.begin(), running_.end(), key) != running_.end()) return;
        auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                  [&](const Waiting& item) { return item.key == key; });
        if (found != waiting_.end()) waiting_.erase(found);
        // The limit is at least 1, so the trimming below never drops the job just added.
        waiting_.push_front({key, std::move(job)});
        while (waiting_.size() > maxWaiting_) waiting_.pop_back();
    }
    wake_.notify_one();
}

void NewestFirstPool::stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    // A job may itself call stop(): its own thread is left out, as a thread cannot join itself.
    for (std::thread& thread : threads_) {
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    }
}

bool NewestFirstPool::stopped() const {
    std::lock_guard guard(lock_);
    return stopping_;
}

void NewestFirstPool::work(int niceness) {
    pthread_setname_np(pthread_self(), threadName_);
    // On Linux the nice value belongs to the thread: only this one is lowered.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
    while (true) {
        Waiting next;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            next = std::move(waiting_.front());
            waiting_.pop_front();
            // Popped and listed as running under one lock, so submit() finds the key in one list
            // or the other at any time.
            running_.push_back(next.key);
        }
        next.job();
        std::lock_guard guard(lock_);
        running_.erase(std::find(running_.begin(), running_.end(), next.key));
    }
}

}  // namespace tessel
