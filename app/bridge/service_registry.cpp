/*
 * Keeps the table of callable operations and runs one by name. Lookup failures and exceptions both
 * come back as a failed CallOutcome, so callers handle one kind of result. call takes no lock, so
 * handlers must be added before worker threads start calling.
 */
#include "app/bridge/service_registry.h"

namespace tessel {

// The library's default error handler would throw on invalid UTF-8; -1 keeps the text on one line.
std::string dumpJson(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dumpOrderedJson(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void ServiceRegistry::addHandler(const std::string& service, const std::string& method,
                                 Handler handler) {
    // Adding the same pair again replaces the earlier handler.
    handlers_[{service, method}] = std::move(handler);
}

bool ServiceRegistry::contains(const std::string& service, const std::string& method) const {
    return handlers_.contains({service, method});
}

CallOutcome ServiceRegistry::call(const std::string& service, const std::string& method,
                                  const nlohmann::json& args, const PieceTaker& pieces) const {
    auto it = handlers_.find({service, method});
    if (it == handlers_.end()) {
        bool knownService = false;
        for (const auto& [key, handler] : handlers_) knownService |= key.first == service;
        if (!knownService) return CallOutcome::failure("unknown service: " + service);
        return CallOutcome::failure("unknown method: " + service + "." + method);
    }
    // Handlers check only args.size(), and an object with one key also has size 1.
    if (!args.is_array())
        return CallOutcome::failure(service + "." + method + ": arguments must be an array");
    // No exception may cross the bridge; a throwing handler is a failed call.
    try {
        return it->second(args, pieces);
    } catch (const std::exception& e) {
        return CallOutcome::failure(service + "." + method + ": " + e.what());
    } catch (...) {
        return CallOutcome::failure(service + "." + method + ": unexpected failure");
    }
}

}  // namespace tessel
