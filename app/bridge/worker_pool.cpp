#include "app/bridge/worker_pool.h"

#include <pthread.h>

#include <exception>

namespace tessel {

std::thread startThread(std::function<void()> body) { return std::thread(std::move(body)); }

WorkerPool::WorkerPool(std::string threadName, WorkerPoolLimits limits, ThreadStarter starter)
    : threadName_(std::move(threadName)), limits_(limits), starter_(std::move(starter)) {}

WorkerPool::~WorkerPool() {
    std::list<std::thread> running;
    std::vector<std::thread> ended;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        running.swap(threads_);
        ended.swap(ended_);
    }
    wake_.notify_all();
    for (auto& thread : running) thread.join();
    for (auto& thread : ended) thread.join();
}

Error WorkerPool::submit(std::function<void()>&& job) {
    joinEnded();
    std::lock_guard guard(lock_);
    if (idle_ > jobs_.size()) {
        jobs_.push_back(std::move(job));
        wake_.notify_one();
        return std::nullopt;
    }
    if (threads_.size() < limits_.maxThreads) {
        try {
            threads_.push_back(starter_([this] { work(); }));
        } catch (const std::exception& e) {
            // A task limit or no memory for a stack: the job is refused, and
            // the workers already running go on.
            return std::string("cannot start a thread: ") + e.what();
        }
        // Linux limits thread names to 15 characters.
        pthread_setname_np(threads_.back().native_handle(), threadName_.substr(0, 15).c_str());
        jobs_.push_back(std::move(job));
        return std::nullopt;
    }
    if (jobs_.size() >= limits_.maxQueued)
        return "too many waiting (" + std::to_string(jobs_.size()) + ")";
    jobs_.push_back(std::move(job));
    return std::nullopt;
}

std::size_t WorkerPool::threadCount() {
    std::lock_guard guard(lock_);
    return threads_.size();
}

void WorkerPool::joinEnded() {
    std::vector<std::thread> ended;
    {
        std::lock_guard guard(lock_);
        ended.swap(ended_);
    }
    for (auto& thread : ended) thread.join();
}

void WorkerPool::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        ++idle_;
        const bool woken = wake_.wait_for(guard, limits_.idleTimeout,
                                          [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (!woken) {
            if (threads_.size() <= limits_.coreThreads) continue;
            // A spare worker: it hands its own thread over to be joined,
            // since a thread cannot join itself.
            for (auto it = threads_.begin(); it != threads_.end(); ++it) {
                if (it->get_id() != std::this_thread::get_id()) continue;
                ended_.push_back(std::move(*it));
                threads_.erase(it);
                break;
            }
            return;
        }
        if (jobs_.empty()) return;  // stopping, nothing left to run
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        job();
        job = nullptr;  // release what the job holds before sleeping
        guard.lock();
    }
}

}  // namespace tessel
