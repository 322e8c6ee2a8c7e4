#include "app/bridge/call_dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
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
    void open() {
        std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitOpen(std::chrono::milliseconds limit) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, limit, [this] { return open_; });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

CallRequest request(std::string id, std::string method, json args = json::array()) {
    return CallRequest{std::move(id), "Test", std::move(method), std::move(args)};
}

struct ParseCase {
    const char* message;
    const char* id;     // expected id, nullptr when parsing fails
    const char* error;  // expected error text when it fails
    size_t argumentCount;
};

class ParseRequest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRequest, ReadsIdNamesAndArguments) {
    const ParseCase& c = GetParam();
    auto parsed = tessel::parseCallRequest(json::parse(c.message));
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

TEST(Dispatcher, RunsCallsOffTheCallingThreadAndAnswersWithTheOutcome) {
    ServiceRegistry registry;
    std::thread::id handlerThread;
    registry.add("Test", "Where", [&]() -> Error {
        handlerThread = std::this_thread::get_id();
        return std::nullopt;
    });
    registry.add("Test", "Fail", [](std::string text) -> Error { return text; });
    CallDispatcher dispatcher(registry);
    std::promise<CallOutcome> first, second;
    dispatcher.dispatch(request("1", "Where"), [&](CallOutcome o) { first.set_value(o); });
    dispatcher.dispatch(request("2", "Fail", json::array({"分类名称已存在"})),
                        [&](CallOutcome o) { second.set_value(o); });
    CallOutcome ok = first.get_future().get();
    CallOutcome failed = second.get_future().get();
    EXPECT_FALSE(ok.error);
    EXPECT_EQ(ok.resultJson, "null");
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    EXPECT_EQ(failed.error, Error("分类名称已存在"));
}

TEST(Dispatcher, CallsOverlap) {
    // Each handler waits for the other to start: this finishes only when the
    // two calls run at the same time.
    ServiceRegistry registry;
    std::latch bothStarted(2);
    registry.add("Test", "Meet", [&]() {
        bothStarted.count_down();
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
    gate.open();
}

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
        CallDispatcher dispatcher(registry);
        // The shared pointer stands for a reply handle: its deleter runs when
        // the dispatcher lets go of the answer function.
        std::shared_ptr<int> reply(new int(0), [&](int* p) {
            delete p;
            released.set_value();
        });
        dispatcher.dispatch(request("slow", "Slow"),
                            [&, reply = std::move(reply)](CallOutcome) { answered = true; });
        dispatcher.cancel("slow");
        dispatcher.cancel("unknown");  // ignored
        gate.open();
        EXPECT_EQ(released.get_future().wait_for(5s), std::future_status::ready);
    }
    EXPECT_TRUE(finished);
    EXPECT_FALSE(answered);
}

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

}  // namespace
