#pragma once

#include <glib.h>

namespace tessel::testing {

// Turns the default main context until `done()` is true or `ms` have
// passed, resting a little whenever nothing is pending.
template <typename Done>
void runMainLoopUntil(Done done, gint64 ms) {
    const gint64 deadline = g_get_monotonic_time() + ms * 1000;
    while (!done() && g_get_monotonic_time() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
}

}  // namespace tessel::testing
