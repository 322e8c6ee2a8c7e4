/*
 * Turns a page message into a call, runs it on the worker pool and delivers the outcome. dispatch
 * enters the id in inFlight_ and submits a job; run makes the registry call on a worker, then
 * takes the id out. cancel only leaves a mark in cancelled_, which run reads once the handler has
 * returned. lock_ guards both sets.
 */
#include "app/bridge/call_dispatcher.h"

namespace tessel {

Result<CallRequest> parseCallRequest(const nlohmann::json& message) {
    using R = Result<CallRequest>;
    if (!message.is_object()) return R::fail("call request must be an object");
    CallRequest request;
    auto id = message.find("id");
    if (id == message.end() || !(id->is_string() || id->is_number_integer()))
        return R::fail("call request needs an id (string or integer)");
    // Ids are kept as text, so the number 7 and the string "7" are the same id.
    request.id = id->is_string() ? id->get<std::string>() : id->dump();
    auto service = message.find("service");
    auto method = message.find("method");
    if (service == message.end() || !service->is_string() || method == message.end() ||
        !method->is_string())
        return R::fail("call request needs a service and a method name");
    request.service = service->get<std::string>();
    request.method = method->get<std::string>();
    auto args = message.find("args");
    if (args != message.end() && !args->is_null()) {
        if (!args->is_array()) return R::fail("call arguments must be an array");
        request.args = *args;
    }
    return R::ok(std::move(request));
}

CallDispatcher::CallDispatcher(const ServiceRegistry& registry, WorkerPoolLimits limits,
                               ThreadStarter starter)
    : registry_(registry), pool_("tessel-call", limits, std::move(starter)) {}

CallDispatcher::~CallDispatcher() = default;

void CallDispatcher::dispatch(CallRequest request, Answer answer, PieceTaker pieces) {
    {
        std::lock_guard guard(lock_);
        if (!inFlight_.insert(request.id).second) {
            answer(CallOutcome::failure("call id already in flight: " + request.id));
            return;
        }
    }
    const std::string id = request.id;
    // Shared so that a call the pool refuses can still be answered here.
    auto call = std::make_shared<PendingCall>(
        PendingCall{std::move(request), std::move(answer), std::move(pieces)});
    std::function<void()> job = [this, call] { run(*call); };
    if (Error refused = pool_.submit(std::move(job))) {
        {
            std::lock_guard guard(lock_);
            inFlight_.erase(id);
            // A cancel may have arrived since the id was entered; a mark left behind would swallow
            // the answer of a later call reusing the id.
            cancelled_.erase(id);
        }
        call->answer(CallOutcome::failure("cannot take the call: " + *refused));
    }
}

void CallDispatcher::run(PendingCall& call) {
    CallOutcome outcome =
        registry_.call(call.request.service, call.request.method, call.request.args, call.pieces);
    bool wasCancelled;
    {
        std::lock_guard guard(lock_);
        // Released before the answer goes out, so the page can reuse the id as soon as it has the
        // answer.
        inFlight_.erase(call.request.id);
        wasCancelled = cancelled_.erase(call.request.id) > 0;
    }
    if (!wasCancelled) call.answer(std::move(outcome));
    // Frees what the functions captured now, even if dispatch still holds its share of the call; a
    // cancelled call's answer is dropped here uncalled.
    call.answer = nullptr;
    call.pieces = nullptr;
}

void CallDispatcher::cancel(const std::string& id) {
    std::lock_guard guard(lock_);
    if (inFlight_.contains(id)) cancelled_.insert(id);
}

}  // namespace tessel
