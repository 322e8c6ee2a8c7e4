/*
 * Keeps the process-wide event sink in an atomic pointer, so threads can read it while another
 * replaces it.
 */
#include "core/events.h"

#include <atomic>

namespace tessel {
namespace {

class DroppingSink final : public EventSink {
public:
    void emit(const std::string&, const nlohmann::json&) override {}
};

DroppingSink dropping;
std::atomic<EventSink*> current{&dropping};

}  // namespace

EventSink& appEvents() { return *current.load(); }

// The sink is not owned and must outlive its use; null restores dropping.
void setAppEvents(EventSink* sink) { current.store(sink ? sink : &dropping); }

}  // namespace tessel
