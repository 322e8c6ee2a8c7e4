#include "app/bridge/call_dispatcher.h"

namespace tessel {

Result<CallRequest> parseCallRequest(const nlohmann::json& message) {
    using R = Result<CallRequest>;
    if (!message.is_object()) return R::fail("call request must be an object");
    CallRequest request;
    auto id = message.find("id");
    if (id == message.end() || !(id->is_string() || id->is_number_integer()))
        return R::fail("call request needs an id (string or integer)");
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

CallDispatcher::CallDispatcher(const ServiceRegistry& registry)
    : registry_(registry), pool_("tessel-call") {}

CallDispatcher::~CallDispatcher() = default;

void CallDispatcher::dispatch(CallRequest request, Answer answer, PieceTaker pieces) {
    {
        std::lock_guard guard(lock_);
        if (!inFlight_.insert(request.id).second) {
            pool_.submit([answer = std::move(answer), id = request.id] {
                answer(CallOutcome::failure("call id already in flight: " + id));
            });
            return;
        }
    }
    pool_.submit([this, request = std::move(request), answer = std::move(answer),
                  pieces = std::move(pieces)]() mutable {
        CallOutcome outcome = registry_.call(request.service, request.method, request.args, pieces);
        bool wasCancelled;
        {
            std::lock_guard guard(lock_);
            inFlight_.erase(request.id);
            wasCancelled = cancelled_.erase(request.id) > 0;
        }
        if (!wasCancelled) answer(std::move(outcome));
        answer = nullptr;
    });
}

void CallDispatcher::cancel(const std::string& id) {
    std::lock_guard guard(lock_);
    if (inFlight_.contains(id)) cancelled_.insert(id);
}

}  // namespace tessel
