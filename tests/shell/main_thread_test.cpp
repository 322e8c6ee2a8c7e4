#include "app/shell/main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/main_loop.h"

namespace tessel {
namespace {

// Runs the default context until `done` or a few seconds have passed.
void iterateUntil(const std::atomic<bool>& done) {
    testing::runMainLoopUntil([&] { return done.load(); }, 5000);
}

TEST(MainThread, WorkFromAWorkerRunsOnTheMainThreadEvenWhileNoLoopRuns) {
    markMainThread();
    const std::thread::id mainId = std::this_thread::get_id();
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    // No loop iterates while the worker hands the work over: the work must
    // wait for the main thread rather than run on the worker.
    std::thread worker([&] {
        runOnMainThread([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join();
    EXPECT_FALSE(ran);
    iterateUntil(ran);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ranOn, mainId);
}

TEST(MainThread, WorkOnTheMainThreadRunsAtOnce) {
    markMainThread();
    bool ran = false;
    runOnMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainThread, WaitingForAValueFromAWorker) {
    markMainThread();
    std::atomic<bool> answered{false};
    int value = 0;
    std::thread worker([&] {
        value = runOnMainThreadAndWait([] { return 42; });
        answered = true;
    });
    iterateUntil(answered);
    worker.join();
    EXPECT_EQ(value, 42);
}

}  // namespace
}  // namespace tessel
