#pragma once

#include <sys/types.h>

#include <optional>

namespace tessel {

// What the main threads of this process's web processes (the descendants
// named WebKitWebProcess, also inside WebKit's sandbox) have done, read from
// /proc: the CPU time they have used so far, and whether one of them is
// running or waiting for a processor now. None when no web process is found.
struct WebProcessActivity {
    double cpuSeconds = 0;
    bool running = false;
};
std::optional<WebProcessActivity> webProcessActivity(pid_t parent);

}  // namespace tessel
