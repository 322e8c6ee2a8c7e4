#pragma once

#include <cstdio>
#include <functional>

#include "app/config.h"
#include "app/events.h"

namespace tessel {

// The page's origin: the only one allowed to read the clip server's answers.
inline constexpr const char* kInterfaceOrigin = "tessel://app";

// The body of one server task: takes config.effectivePort() once, listens on
// 127.0.0.1 at that port and serves clip requests (each connection on a
// detached thread of its own) until the process ends. The clip folder is
// read from `config` anew for every request. When listening fails it prints
// the failure on `out`, waits 500 ms, emits "server-port-conflict" with the
// port and returns. `onListening`, when given, runs once the socket accepts
// connections (before the first accept).
void runVideoServer(const Config& config, EventSink& events, std::FILE* out = stdout,
                    const std::function<void()>& onListening = {});

// Starts runVideoServer(appConfig(), appEvents()) on a detached background
// thread and returns at once.
void startVideoServer();

}  // namespace tessel
