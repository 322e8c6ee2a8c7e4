/*
 * Checks the order in which a pool with one worker runs its jobs. Each test first occupies the
 * worker with a "blocker" job and waits until it has started, so that later jobs pile up in the
 * queue and their order depends on the pool alone. Releasing the promise lets the queue run, and a
 * list filled under a mutex records what ran.
 */
#include "media/pictures/newest_first_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <vector>

namespace tessel {
namespace {

TEST(NewestFirstPool, RunsTheNewestRequestFirstAndEachKeyOnce) {
    NewestFirstPool pool(1, "test-pool", 0);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    pool.submit("blocker", [&] {
        started.set_value();
        released.wait();
    });
    started.get_future().wait();

    std::mutex lock;
    std::vector<std::string> order;
    std::promise<void> allDone;
    // Five submissions but four runs, since "a" is queued twice.
    int remaining = 4;
    auto job = [&](std::string name) {
        return [&, name] {
            std::lock_guard guard(lock);
            order.push_back(name);
            if (--remaining == 0) allDone.set_value();
        };
    };
    for (const char* name : {"a", "b", "c", "a", "d"}) pool.submit(name, job(name));
    pool.submit("blocker", [] { FAIL() << "a key being worked on is not queued again"; });
    release.set_value();
    ASSERT_EQ(allDone.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Submitting "a" again moves it ahead of "c" and "b"; "d" came last and runs first.
    EXPECT_EQ(order, (std::vector<std::string>{"d", "a", "c", "b"}));
}

TEST(NewestFirstPool, DropsTheOldestPastItsLimitAndNothingAfterStop) {
    // The last argument is the queue limit: with two waiting jobs allowed, "new" pushes out "old".
    // The running blocker doesn't count.
    NewestFirstPool pool(1, "test-pool", 0, 2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    pool.submit("blocker", [&] {
        started.set_value();
        released.wait();
    });
    started.get_future().wait();
    std::mutex lock;
    std::vector<std::string> ran;
    for (const char* name : {"old", "middle", "new"}) {
        pool.submit(name, [&, name] {
            std::lock_guard guard(lock);
            ran.push_back(name);
        });
    }
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release.set_value();
    });
    // Let the two kept jobs run, then stop.
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard guard(lock);
        if (ran.size() >= 2) break;
    }
    stopper.join();
    pool.stop();
    EXPECT_TRUE(pool.stopped());
    pool.submit("late", [&] { ran.push_back("late"); });
    // "late" is absent because a stopped pool drops what it is given.
    EXPECT_EQ(ran, (std::vector<std::string>{"new", "middle"}));
}

}  // namespace
}  // namespace tessel
