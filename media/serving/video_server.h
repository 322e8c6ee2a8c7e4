#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>

#include "core/config.h"
#include "core/events.h"

namespace tessel {

// What one server lets a connection hold.
struct ServerLimits {
    // Open connections at once. Beyond it the connection idle the longest
    // is closed to make room; with none idle the new one is closed at once.
    std::size_t connections = 128;
    // A connection must deliver its next request whole within this time
    // after it opened or after the previous answer, else it is closed: an
    // idle keep-alive connection and a request sent in part alike.
    std::chrono::milliseconds requestTime{20000};
    // A client that takes no bytes of an answer for this long (a paused
    // player stops reading) is let go; the player asks again with a range.
    std::chrono::milliseconds writeStall{20000};
};

// The body of one server task: takes config.effectivePort() once, listens on
// 127.0.0.1 at that port and serves clip requests (each connection on a
// detached thread of its own) until the process ends. Only connections of
// the user that runs the program are served; others are closed unanswered.
// The clip folder is read from `config` anew for every request. When
// listening fails it prints the failure on `out`, waits 500 ms, emits
// "server-port-conflict" with the port and returns. `onListening`, when
// given, runs once the socket accepts connections (before the first accept).
void runVideoServer(const Config& config, EventSink& events, std::FILE* out = stdout,
                    const std::function<void()>& onListening = {}, const ServerLimits& limits = {});

}  // namespace tessel
