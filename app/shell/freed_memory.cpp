/*
 * Waits for a view's first finished load and then settleMs milliseconds more before it has the
 * allocator return free heap pages to the system.
 */
#include "app/shell/freed_memory.h"

#include <malloc.h>

namespace tessel {
namespace {

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer settleMs) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // Later loads must not trim again. The handler is found by function and data together, so
    // settleMs has to be the same pointer value as when it was connected.
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(onLoadChanged), settleMs);
    g_timeout_add_once(
        GPOINTER_TO_UINT(settleMs), [](gpointer) { malloc_trim(0); }, nullptr);
}

}  // namespace

void returnFreedMemoryAfterFirstScreen(WebKitWebView* view, guint settleMs) {
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), GUINT_TO_POINTER(settleMs));
}

}  // namespace tessel
