// Run under a task limit that allows no new thread: dispatches one call,
// prints its error (or result), then shows that the process carried on.
#include <future>
#include <iostream>

#include "app/bridge/call_dispatcher.h"

int main() {
    tessel::ServiceRegistry registry;
    registry.add("Test", "Echo", [](int64_t value) { return value; });
    tessel::CallDispatcher dispatcher(registry);
    std::promise<tessel::CallOutcome> answer;
    dispatcher.dispatch(tessel::CallRequest{"1", "Test", "Echo", nlohmann::json::array({5})},
                        [&](tessel::CallOutcome outcome) { answer.set_value(outcome); });
    tessel::CallOutcome outcome = answer.get_future().get();
    std::cout << (outcome.error ? *outcome.error : "result " + outcome.resultJson) << std::endl;
    std::cout << "carried on" << std::endl;
    return 0;
}
