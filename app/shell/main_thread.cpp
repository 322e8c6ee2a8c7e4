#include "app/shell/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace tessel {
namespace {

std::atomic<std::thread::id> mainThread{};

gboolean runQueued(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void freeQueued(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void markMainThread() { mainThread = std::this_thread::get_id(); }

bool onMainThread() { return mainThread.load() == std::this_thread::get_id(); }

void runOnMainThread(std::function<void()> work) {
    if (onMainThread()) {
        work();
        return;
    }
    // Queued, never run here: GLib would run it on this thread whenever the
    // main loop happens to be between two iterations, or not yet running.
    g_idle_add_full(G_PRIORITY_DEFAULT, runQueued, new std::function<void()>(std::move(work)),
                    freeQueued);
}

}  // namespace tessel
