/*
 * Tests WorkerPool's limits on threads and waiting jobs, and what becomes of a job it refuses.
 * Jobs wait on a Gate to keep workers busy while a test fills the queue or counts threads. The
 * gate is then opened, and the checks wait on promises or poll until the workers catch up. Limits
 * are given as maximum threads, threads kept when idle, idle time and waiting places.
 */
#include "app/bridge/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using namespace std::chrono_literals;
using tessel::Error;
using tessel::WorkerPool;
using tessel::WorkerPoolLimits;

// Jobs wait here until the test opens it.
class Gate {
  public:
    void open() {
        std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    // Gives up after 30 s so that a job cannot hold its worker forever if a test ends early
    // without opening the gate.
    void wait() {
        std::unique_lock guard(lock_);
        changed_.wait_for(guard, 30s, [this] { return open_; });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Polls for about 10 s (1000 x 10 ms), for states that no promise announces, such as a worker
// having ended. The condition is tried once more after the last sleep.
template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// Of the 100 jobs, 4 occupy the workers and 96 wait, well under the 1000 places. Once idle for 50
// ms, the pool shrinks to the one worker it keeps.
TEST(WorkerPool, QueuesBeyondItsMaximumAndSpareWorkersEndWhenIdle) {
    WorkerPool pool("test-pool", WorkerPoolLimits{4, 1, 50ms, 1000});
    Gate gate;
    std::atomic<int> done{0};
    for (int i = 0; i < 100; ++i) {
        std::function<void()> job = [&] {
            gate.wait();
            ++done;
        };
        ASSERT_EQ(pool.submit(std::move(job)), std::nullopt);
    }
    EXPECT_EQ(pool.threadCount(), 4u);
    gate.open();
    EXPECT_TRUE(eventually([&] { return done == 100; }));
    EXPECT_TRUE(eventually([&] { return pool.threadCount() == 1; })) << pool.threadCount();
    // The core worker still takes work.
    std::promise<void> ran;
    std::function<void()> job = [&] { ran.set_value(); };
    ASSERT_EQ(pool.submit(std::move(job)), std::nullopt);
    EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
}

TEST(WorkerPool, RefusesAJobWhenTheQueueIsFullAndLeavesItWithTheCaller) {
    WorkerPool pool("test-pool", WorkerPoolLimits{1, 1, 10s, 2});
    Gate gate;
    std::promise<void> running;
    std::function<void()> first = [&] {
        running.set_value();
        gate.wait();
    };
    ASSERT_EQ(pool.submit(std::move(first)), std::nullopt);
    // The first job must have left the queue before it is filled; otherwise it would take one of
    // the two places and a job in the loop would be refused.
    running.get_future().wait();
    for (int i = 0; i < 2; ++i) {
        std::function<void()> job = [&] { gate.wait(); };
        ASSERT_EQ(pool.submit(std::move(job)), std::nullopt) << "queued job " << i;
    }
    bool ran = false;
    std::function<void()> refused = [&] { ran = true; };
    EXPECT_EQ(pool.submit(std::move(refused)), Error("too many waiting (2)"));
    // std::move by itself moves nothing, and a refusing submit leaves the function in place, so
    // the caller can still run it or report on it.
    ASSERT_TRUE(refused);
    refused();
    EXPECT_TRUE(ran);
    gate.open();
}

// The injected starter throws as std::thread does when the system has no thread to give. The
// second job is refused although 100 may wait and 8 threads are allowed, and the pool keeps its
// first worker.
TEST(WorkerPool, AThreadThatCannotBeStartedRefusesTheJobAndTheRestGoOn) {
    std::atomic<bool> threadsLeft{true};
    auto starter = [&](std::function<void()> body) {
        if (!threadsLeft)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "no thread");
        return std::thread(std::move(body));
    };
    WorkerPool pool("test-pool", WorkerPoolLimits{8, 1, 10s, 100}, starter);
    Gate gate;
    std::promise<void> firstRan;
    std::function<void()> first = [&] {
        gate.wait();
        firstRan.set_value();
    };
    ASSERT_EQ(pool.submit(std::move(first)), std::nullopt);
    threadsLeft = false;
    std::function<void()> second = [] {};
    Error refused = pool.submit(std::move(second));
    ASSERT_TRUE(refused);
    // Only the start of the text is compared, because std::system_error appends the system's own
    // wording to "no thread".
    EXPECT_EQ(refused->rfind("cannot start a thread: no thread", 0), 0u) << *refused;
    EXPECT_TRUE(second);
    gate.open();
    EXPECT_EQ(firstRan.get_future().wait_for(10s), std::future_status::ready);
    // The worker that was there takes the next job once it is free.
    std::promise<void> thirdRan;
    std::function<void()> third = [&] { thirdRan.set_value(); };
    // Submits while the worker is still busy are refused, so this retries until it is free. Each
    // try passes a fresh copy, and polling stops at the first accepted one, so the promise is set
    // once.
    EXPECT_TRUE(eventually([&] { return !pool.submit(std::function<void()>(third)).has_value(); }));
    EXPECT_EQ(thirdRan.get_future().wait_for(10s), std::future_status::ready);
}

}  // namespace
