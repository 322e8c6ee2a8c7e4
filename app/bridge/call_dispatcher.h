#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>

#include "app/bridge/service_registry.h"
#include "app/bridge/worker_pool.h"
#include "core/error.h"

namespace tessel {

// One call from the page: {"id": ..., "service": ..., "method": ..., "args": [...]}.
// The id is a number or a string, unique among the calls in flight.
struct CallRequest {
    std::string id;
    std::string service;
    std::string method;
    nlohmann::json args = nlohmann::json::array();
};

// Reads a request message; a missing "args" counts as no arguments.
Result<CallRequest> parseCallRequest(const nlohmann::json& message);

// Runs calls on worker threads, never the caller's, and hands each outcome
// to the call's answer function, on the worker thread. Calls
// overlap: a call that blocks (a folder chooser waiting for the user) holds
// only its own worker. The workers are bounded (WorkerPoolLimits): beyond
// them calls wait in order, and a call that can be neither run nor queued
// is answered with an error at once, on the calling thread. No call waits
// for another call, so waiting calls always get a worker in the end: long
// lists hand their pieces on without waiting for the page.
class CallDispatcher {
  public:
    using Answer = std::function<void(CallOutcome)>;

    explicit CallDispatcher(const ServiceRegistry& registry, WorkerPoolLimits limits = {},
                            ThreadStarter starter = startThread);
    CallDispatcher(const CallDispatcher&) = delete;
    CallDispatcher& operator=(const CallDispatcher&) = delete;
    // Waits for the calls still running.
    ~CallDispatcher();

    // Starts the call. A request whose id is already in flight, or that no
    // worker can take, is answered at once with an error. The answer
    // function is either called once or, for a cancelled call, destroyed
    // without being called. A result written in pieces hands them to
    // `pieces` on the worker thread, before the answer (which then holds the
    // last piece).
    void dispatch(CallRequest request, Answer answer, PieceTaker pieces = {});

    // Drops the answer of the call in flight with this id; the handler
    // itself runs to its end. An unknown id is ignored.
    void cancel(const std::string& id);

  private:
    struct PendingCall {
        CallRequest request;
        Answer answer;
        PieceTaker pieces;
    };
    void run(PendingCall& call);

    const ServiceRegistry& registry_;
    std::mutex lock_;
    std::unordered_set<std::string> inFlight_;
    std::unordered_set<std::string> cancelled_;
    WorkerPool pool_;  // last: joined before the sets above go away
};

}  // namespace tessel
