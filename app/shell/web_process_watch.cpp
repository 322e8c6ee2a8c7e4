#include "app/shell/web_process_watch.h"

#include <string>

#include "core/log.h"

namespace tessel {
namespace {

// An end within this many seconds of the one before waits as long before
// the page loads again.
constexpr guint kCloseEndsSeconds = 5;

struct ProcessWatch {
    gint64 lastEnd = 0;  // monotonic microseconds; 0 before the first end
    guint pendingReload = 0;
};

const char* reasonText(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed or was killed";
        default:
            return "went past its memory limit";
    }
}

gboolean reloadNow(gpointer data) {
    auto* view = WEBKIT_WEB_VIEW(data);
    auto* watch =
        static_cast<ProcessWatch*>(g_object_get_data(G_OBJECT(view), "tessel-process-watch"));
    if (watch) watch->pendingReload = 0;
    webkit_web_view_reload(view);
    return G_SOURCE_REMOVE;
}

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer data) {
    auto* watch = static_cast<ProcessWatch*>(data);
    // Whoever ended it on purpose loads the page again itself.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || watch->pendingReload) return;
    const gint64 now = g_get_monotonic_time();
    const bool closeToLast =
        watch->lastEnd != 0 && now - watch->lastEnd < gint64{kCloseEndsSeconds} * G_USEC_PER_SEC;
    watch->lastEnd = now;
    logLine(std::string("the page's web process ") + reasonText(reason) +
            (closeToLast ? ": the page loads again in " + std::to_string(kCloseEndsSeconds) + " s"
                         : ": the page loads again"));
    // The source holds the view until it runs, then lets it go.
    watch->pendingReload =
        g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, closeToLast ? kCloseEndsSeconds : 0,
                                   reloadNow, g_object_ref(view), g_object_unref);
}

void freeWatch(gpointer data) {
    auto* watch = static_cast<ProcessWatch*>(data);
    if (watch->pendingReload) g_source_remove(watch->pendingReload);
    delete watch;
}

}  // namespace

void reloadWhenWebProcessEnds(WebKitWebView* view) {
    auto* watch = new ProcessWatch;
    g_object_set_data_full(G_OBJECT(view), "tessel-process-watch", watch, freeWatch);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), watch);
}

}  // namespace tessel
