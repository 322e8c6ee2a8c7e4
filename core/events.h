#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tessel {

// Sends a named event with one datum from the back end to the interface's
// script. Callable from any thread.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(const std::string& name, const nlohmann::json& datum) = 0;
};

// The process-wide channel to the page. Until the shell installs its own,
// events are dropped.
EventSink& appEvents();
void setAppEvents(EventSink* sink);

}  // namespace tessel
