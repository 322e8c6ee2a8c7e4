/*
 * Drives CallDispatcher with small registries of handlers and with answer functions that fulfil
 * promises. A test dispatches a call, the handler runs on a worker thread, and the test thread
 * picks the outcome up through the promise's future. Where calls must stay in progress, their
 * handlers wait on a Gate that the test opens after its checks. Handlers and answer functions
 * capture the test's locals by reference, so registry and gate are declared before the dispatcher,
 * and a promise declared after it is waited on before the test ends. Request parsing is checked
 * separately from a table, and the case of no startable thread in a child process.
 */
#include "app/bridge/call_dispatcher.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <latch>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using tessel::CallDispatcher;
using tessel::CallOutcome;
using tessel::CallRequest;
using tessel::Error;
using tessel::ServiceRegistry;

// A gate that handlers wait at until the test opens it.
class Gate {
  public:
    // The flag changes under the lock, so a waiter cannot check it, find it closed and then sleep
    // through the notification. The gate stays open afterwards: a handler that arrives later
    // passes at once.
    void open() {
        std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    // Gives the state of the gate when the wait ends. A handler that returns this value answers
    // "true" after open() and "false" after running into the limit, so a stuck test fails on its
    // result instead of hanging.
    bool waitOpen(std::chrono::milliseconds limit) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, limit, [this] { return open_; });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Fixes the service to "Test", the name under which the dispatcher tests register their handlers;
// without args the call carries an empty array.
CallRequest request(std::string id, std::string method, json args = json::array()) {
    return CallRequest{std::move(id), "Test", std::move(method), std::move(args)};
}

// A null id marks a row that must fail: then error is compared and argumentCount is not looked at.
// In a row that succeeds, error is null and unread.
struct ParseCase {
    const char* message;
    const char* id;     // expected id, nullptr when parsing fails
    const char* error;  // expected error text when it fails
    size_t argumentCount;
};

class ParseRequest : public ::testing::TestWithParam<ParseCase> {};

// The rows that succeed share one service and one method name, so those are written out here and
// only the id and the argument count come from the row.
TEST_P(ParseRequest, ReadsIdNamesAndArguments) {
    const ParseCase& c = GetParam();
    auto parsed = tessel::parseCallRequest(json::parse(c.message));
    // Returning here keeps the parsed value of a refused message out of the checks below.
    if (!c.id) {
        ASSERT_TRUE(parsed.error.has_value());
        EXPECT_EQ(*parsed.error, c.error);
        return;
    }
    ASSERT_FALSE(parsed.error.has_value()) << *parsed.error;
    EXPECT_EQ(parsed.value.id, c.id);
    EXPECT_EQ(parsed.value.service, "AppService");
    EXPECT_EQ(parsed.value.method, "SetServerPort");
    EXPECT_EQ(parsed.value.args.size(), c.argumentCount);
}

// An integer id comes out as text (7 gives "7"), while 1.5 is refused although it is a JSON
// number. Absent args and null args both count as no arguments, but an object in their place is an
// error.
INSTANTIATE_TEST_SUITE_P(
    Messages, ParseRequest,
    ::testing::Values(
        ParseCase{R"({"id":7,"service":"AppService","method":"SetServerPort","args":[1]})", "7",
                  nullptr, 1},
        ParseCase{R"({"id":"c-1","service":"AppService","method":"SetServerPort","args":[]})",
                  "c-1", nullptr, 0},
        ParseCase{R"({"id":1,"service":"AppService","method":"SetServerPort"})", "1", nullptr, 0},
        ParseCase{R"({"id":1,"service":"AppService","method":"SetServerPort","args":null})", "1",
                  nullptr, 0},
        ParseCase{R"({"service":"AppService","method":"SetServerPort"})", nullptr,
                  "call request needs an id (string or integer)", 0},
        ParseCase{R"({"id":1.5,"service":"AppService","method":"SetServerPort"})", nullptr,
                  "call request needs an id (string or integer)", 0},
        ParseCase{R"({"id":1,"method":"SetServerPort"})", nullptr,
                  "call request needs a service and a method name", 0},
        ParseCase{R"({"id":1,"service":"AppService","method":"SetServerPort","args":{"a":1}})",
                  nullptr, "call arguments must be an array", 0},
        ParseCase{R"([1,2])", nullptr, "call request must be an object", 0}));

// Waiting for the first outcome also orders the handler's write to handlerThread before the test's
// read of it, so the plain variable needs no lock.
TEST(Dispatcher, RunsCallsOffTheCallingThreadAndAnswersWithTheOutcome) {
    ServiceRegistry registry;
    std::thread::id handlerThread;
    registry.add("Test", "Where", [&]() -> Error {
        handlerThread = std::this_thread::get_id();
        return std::nullopt;
    });
    // Returns its argument as the error, so the text outside ASCII travels in as an argument and
    // back out as an error and must be unchanged at the end.
    registry.add("Test", "Fail", [](std::string text) -> Error { return text; });
    CallDispatcher dispatcher(registry);
    std::promise<CallOutcome> first, second;
    dispatcher.dispatch(request("1", "Where"), [&](CallOutcome o) { first.set_value(o); });
    dispatcher.dispatch(request("2", "Fail", json::array({"分类名称已存在"})),
                        [&](CallOutcome o) { second.set_value(o); });
    CallOutcome ok = first.get_future().get();
    CallOutcome failed = second.get_future().get();
    EXPECT_FALSE(ok.error);
    // An Error handler that succeeds has no value to give; its result is the JSON text null, not
    // an empty string.
    EXPECT_EQ(ok.resultJson, "null");
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    EXPECT_EQ(failed.error, Error("分类名称已存在"));
}

TEST(Dispatcher, CallsOverlap) {
    // Each handler waits for the other to start: this finishes only when the
    // two calls run at the same time.
    ServiceRegistry registry;
    // One count for each of the two handlers: the latch opens when the second has started.
    std::latch bothStarted(2);
    registry.add("Test", "Meet", [&]() {
        bothStarted.count_down();
        // Polls for at most 500 x 10 ms, about 5 s. If the calls ran one after the other, the
        // first would give up here and answer "false", which fails the test without a deadlock.
        for (int i = 0; i < 500 && !bothStarted.try_wait(); ++i) std::this_thread::sleep_for(10ms);
        return bothStarted.try_wait();
    });
    CallDispatcher dispatcher(registry);
    std::promise<CallOutcome> a, b;
    dispatcher.dispatch(request("a", "Meet"), [&](CallOutcome o) { a.set_value(o); });
    dispatcher.dispatch(request("b", "Meet"), [&](CallOutcome o) { b.set_value(o); });
    EXPECT_EQ(a.get_future().get().resultJson, "true");
    EXPECT_EQ(b.get_future().get().resultJson, "true");
}

// Eight handlers hold their workers while a ninth call must still get through. The 5 s wait for it
// is shorter than the handlers' 10 s limit, so an answer that came only after a blocked call gave
// up would be too late.
TEST(Dispatcher, BlockedCallsDoNotHoldUpLaterOnes) {
    ServiceRegistry registry;
    Gate gate;
    registry.add("Test", "Block", [&]() { return gate.waitOpen(10s); });
    registry.add("Test", "Quick", []() { return 1; });
    CallDispatcher dispatcher(registry);
    std::promise<CallOutcome> quick;
    for (int i = 0; i < 8; ++i)
        dispatcher.dispatch(request("block" + std::to_string(i), "Block"), [](CallOutcome) {});
    dispatcher.dispatch(request("quick", "Quick"), [&](CallOutcome o) { quick.set_value(o); });
    auto answer = quick.get_future();
    EXPECT_EQ(answer.wait_for(5s), std::future_status::ready);
    // Lets the blocked handlers end at once instead of sitting out their 10 s.
    gate.open();
}

// Cancelling drops the answer, not the work: the handler runs to its end, the answer function is
// not called, and what it captured is destroyed.
TEST(Dispatcher, CancelDropsTheAnswerAndReleasesIt) {
    ServiceRegistry registry;
    Gate gate;
    std::atomic<bool> finished{false};
    registry.add("Test", "Slow", [&]() {
        gate.waitOpen(10s);
        finished = true;
        return std::string("late");
    });
    std::atomic<bool> answered{false};
    std::promise<void> released;
    {
        // The inner block ends the dispatcher's life before the final checks, while the gate, the
        // flags and the promise that handler and answer use still exist.
        CallDispatcher dispatcher(registry);
        // The shared pointer stands for a reply handle: its deleter runs when
        // the dispatcher lets go of the answer function.
        std::shared_ptr<int> reply(new int(0), [&](int* p) {
            delete p;
            released.set_value();
        });
        // Moving the pointer into the lambda leaves the test without a reference of its own;
        // otherwise the deleter could not run while the test waits for it. A shared pointer also
        // keeps the lambda copyable.
        dispatcher.dispatch(request("slow", "Slow"),
                            [&, reply = std::move(reply)](CallOutcome) { answered = true; });
        dispatcher.cancel("slow");
        dispatcher.cancel("unknown");  // ignored
        gate.open();
        EXPECT_EQ(released.get_future().wait_for(5s), std::future_status::ready);
    }
    // Read after the dispatcher is destroyed, because the answer function's release alone does not
    // show that the handler has finished.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(answered);
}

// Both passes use the id "same" and wait for the answer before cancelling. A cancel that was
// remembered for the id would swallow the answer of the second pass, which must be "2".
TEST(Dispatcher, IdIsFreeAgainAfterItsAnswerAndCancelAfterTheAnswerChangesNothing) {
    ServiceRegistry registry;
    registry.add("Test", "Value", [](int64_t v) { return v; });
    CallDispatcher dispatcher(registry);
    for (int64_t v : {1, 2}) {
        std::promise<CallOutcome> answer;
        dispatcher.dispatch(request("same", "Value", json::array({v})),
                            [&](CallOutcome o) { answer.set_value(o); });
        EXPECT_EQ(answer.get_future().get().resultJson, std::to_string(v));
        dispatcher.cancel("same");
    }
}

// The second call's error is fetched while the first is still held at the gate, so the refusal
// cannot depend on the first call ending. The first keeps its id and its answer, and the run count
// of 1 shows that the refused call did not reach the handler.
TEST(Dispatcher, SecondCallWithAnIdInFlightFailsWithoutRunning) {
    ServiceRegistry registry;
    Gate gate;
    std::atomic<int> runs{0};
    registry.add("Test", "Block", [&]() {
        ++runs;
        return gate.waitOpen(10s);
    });
    CallDispatcher dispatcher(registry);
    std::promise<CallOutcome> first, second;
    dispatcher.dispatch(request("x", "Block"), [&](CallOutcome o) { first.set_value(o); });
    dispatcher.dispatch(request("x", "Block"), [&](CallOutcome o) { second.set_value(o); });
    EXPECT_EQ(second.get_future().get().error, Error("call id already in flight: x"));
    gate.open();
    EXPECT_EQ(first.get_future().get().resultJson, "true");
    EXPECT_EQ(runs, 1);
}

// Threads of this process, as the system counts them.
size_t threadsNow() {
    size_t count = 0;
    // Linux keeps one entry here per live thread, so the number of entries is the thread count,
    // the calling thread included.
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST(Dispatcher, ThousandsOfHeldCallsWaitForABoundedSetOfWorkersAndAllComplete) {
    ServiceRegistry registry;
    Gate gate;
    std::atomic<int> started{0};
    registry.add("Test", "Hold", [&]() {
        ++started;
        return gate.waitOpen(60s);
    });
    // Taken before the dispatcher exists, so the difference further down holds the threads added
    // since then.
    const size_t threadsBefore = threadsNow();
    CallDispatcher dispatcher(registry);
    constexpr int kCalls = 2000;
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::promise<void> allAnswered;
    for (int i = 0; i < kCalls; ++i)
        dispatcher.dispatch(request(std::to_string(i), "Hold"), [&](CallOutcome o) {
            // An answer of "false" means that the handler's 60 s ran out at the gate; it counts as
            // a failure like an error does.
            if (o.error || o.resultJson != "true") ++failed;
            // The atomic increment gives each answer its own number, so exactly one of them sees
            // 2000 and the promise is set once; a second set_value would throw.
            if (++answered == kCalls) allAnswered.set_value();
        });
    // Gives the pool up to about 5 s to get 32 handlers running, so that the threads are counted
    // under load and not while they are still being started.
    for (int i = 0; i < 500 && started < 32; ++i) std::this_thread::sleep_for(10ms);
    const size_t threadsHeld = threadsNow();
    EXPECT_LE(threadsHeld - threadsBefore, tessel::WorkerPoolLimits{}.maxThreads);
    // Fewer handlers started than calls dispatched: the rest are waiting without a thread of their
    // own. After the gate opens, the same counter must reach 2000.
    EXPECT_LT(started, kCalls);
    gate.open();
    EXPECT_EQ(allAnswered.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(started, kCalls);
}

// With one thread and one waiting place, call a holds the worker, b takes the place and c is
// refused. Once a and b are answered there is room again, and c is sent a second time under the
// same id.
TEST(Dispatcher, ACallNoWorkerCanTakeIsAnsweredWithAnErrorAndItsIdIsFreeAgain) {
    ServiceRegistry registry;
    Gate gate;
    std::promise<void> blocking;
    registry.add("Test", "Block", [&]() {
        blocking.set_value();
        return gate.waitOpen(10s);
    });
    registry.add("Test", "Quick", []() { return 1; });
    CallDispatcher dispatcher(registry, tessel::WorkerPoolLimits{1, 1, 10s, 1});
    std::promise<CallOutcome> blocked, queued, refused;
    dispatcher.dispatch(request("a", "Block"), [&](CallOutcome o) { blocked.set_value(o); });
    // Without this wait, a could still be in the queue when b arrives, and b would be the refused
    // call instead of c.
    blocking.get_future().wait();
    dispatcher.dispatch(request("b", "Quick"), [&](CallOutcome o) { queued.set_value(o); });
    dispatcher.dispatch(request("c", "Quick"), [&](CallOutcome o) { refused.set_value(o); });
    auto refusal = refused.get_future();
    // A wait of zero succeeds only if the answer function has already run, that is, before
    // dispatch returned.
    ASSERT_EQ(refusal.wait_for(0s), std::future_status::ready) << "answered on the calling thread";
    EXPECT_EQ(refusal.get().error, Error("cannot take the call: too many waiting (1)"));
    gate.open();
    EXPECT_EQ(blocked.get_future().get().resultJson, "true");
    EXPECT_EQ(queued.get_future().get().resultJson, "1");
    std::promise<CallOutcome> again;
    dispatcher.dispatch(request("c", "Quick"), [&](CallOutcome o) { again.set_value(o); });
    EXPECT_EQ(again.get_future().get().resultJson, "1");
}

// Under a task limit that leaves no thread to start, as an unprivileged
// user, a call is answered with an error and the process carries on.
TEST(Dispatcher, NoThreadLeftUnderATaskLimitGivesAnErrorAnswerNotAnAbort) {
    // The build tree may lie in a folder only its owner can enter: the
    // child runs from a copy that the other user can reach.
    char folder[] = "/tmp/tessel-nproc-XXXXXX";
    // mkdtemp writes the final name into the array, which is why it is not a string constant, and
    // creates the folder for its owner alone.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path copy = std::filesystem::path(folder) / "thread_limit_child";
    std::filesystem::copy_file(TESSEL_THREAD_LIMIT_CHILD, copy);
    // The other user needs to enter the folder to start the copy, so read and enter rights are
    // added for group and others.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
    // The user is changed before the limit is set, since Linux does not hold a privileged user to
    // the task limit. With a limit of 1 the child itself uses up the allowance. Changing user
    // needs privileges, so the test has to run with them. Error output joins the pipe and shows up
    // in the failure message.
    const std::string command =
        std::string("setpriv --reuid=nobody --regid=nogroup --clear-groups ") +
        "prlimit --nproc=1 " + copy.string() + " 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    std::array<char, 256> buffer;
    while (fgets(buffer.data(), buffer.size(), child)) output += buffer.data();
    // The exit code has a meaning only after a normal exit, hence the order of the two checks. An
    // abort in the child would give a signal or a status other than 0.
    const int status = pclose(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << ": " << output;
    std::filesystem::remove_all(folder);
    EXPECT_EQ(output,
              "cannot take the call: cannot start a thread: Resource temporarily unavailable\n"
              "carried on\n");
}

}  // namespace
