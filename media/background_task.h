#pragma once

#include <pthread.h>

#include <functional>
#include <thread>
#include <utility>

namespace tessel {

// Runs the body on a named thread of its own that nobody waits for; it ends
// with its body or with the process.
inline void startBackgroundTask(const char* threadName, std::function<void()> body) {
    std::thread([threadName, body = std::move(body)] {
        pthread_setname_np(pthread_self(), threadName);
        body();
    }).detach();
}

}  // namespace tessel
