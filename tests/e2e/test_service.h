#pragma once

#include <mutex>
#include <string>

#include "app/bridge/service_registry.h"
#include "app/shell/main_window.h"

namespace tessel::e2e {

// What the test-only service reaches on the native side.
struct TestServiceState {
    std::string screenshotDir;
    MainWindow window;  // set on the main thread before the page loads

    void recordExternal(const std::string& uri) {
        std::lock_guard guard(lock);
        externalUris.push_back(uri);
    }
    std::mutex lock;
    std::vector<std::string> externalUris;
};

// Service "TesselTest", registered only in the window test driver:
//   Echo(value) -> value            Fail(text) -> fails with text
//   Sleep(ms) -> true               EmitFromThread(name, datum) -> true
//   IsFullscreen() -> bool          ToggleFullscreen() -> bool
//   WindowSize() -> [w, h]          ExternalUris() -> [uri...]
//   Screenshot(name) -> PNG path    MainThreadFree() -> true when a call
//                                   does not run on the main thread
void registerTestService(ServiceRegistry& registry, TestServiceState& state);

}  // namespace tessel::e2e
