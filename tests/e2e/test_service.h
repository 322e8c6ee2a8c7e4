#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "app/app_parts.h"
#include "app/bridge/service_registry.h"
#include "app/shell/main_window.h"
#include "tests/e2e/slow_list.h"

namespace tessel::e2e {

// What the test-only service reaches on the native side.
struct TestServiceState {
    std::string screenshotDir;
    AppParts* parts = nullptr;  // the program's settings and library
    MainWindow window;  // set on the main thread before the page loads

    void recordExternal(const std::string& uri) {
        std::lock_guard guard(lock);
        externalUris.push_back(uri);
    }
    std::mutex lock;
    std::vector<std::string> externalUris;
    // The scenario ends by closing the window (through the desktop's media
    // controls, say): the driver then ends with status 0.
    std::atomic<bool> windowCloseExpected{false};
    SlowListWatch slowList;
    // The scenario asked for a reload: the driver runs it again after it.
    std::atomic<bool> reloadExpected{false};
};

// Service "TesselTest", registered only in the window test driver:
//   Echo(value) -> value            Fail(text) -> fails with text
//   Sleep(ms) -> true               EmitFromThread(name, datum) -> true
//   IsFullscreen() -> bool          ToggleFullscreen() -> bool
//   WindowSize() -> [w, h]          ExternalUris() -> [uri...]
//   Screenshot(name) -> PNG path    MainThreadFree() -> true when a call
//                                   does not run on the main thread
//   DropUriList(text) -> item count: the window's drop handling as for a
//                                   text/uri-list drop
//   Command([argv...]) -> {status, stdout, stderr} of a finished command
//   ExpectWindowClose() -> true: the window may close before the scenario
//                                   returns, and the driver then ends with 0
//   SlowList(count, pauseMs, failAt) -> a list written in pieces while the
//                                   page takes them (slow_list.h)
//   SlowListWriter() -> {written, writing, stopped} of the last SlowList
//   ReloadPage() -> true: reloads the page; the driver then runs the
//                                   scenario again, with `reloaded` 1 (else 0)
//   ExpectReload() -> true: a reload the program itself makes runs the
//                                   scenario again, as after ReloadPage
void registerTestService(ServiceRegistry& registry, TestServiceState& state);

}  // namespace tessel::e2e
