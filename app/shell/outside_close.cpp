#include "app/shell/outside_close.h"

#include <gdk/x11/gdkx.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "core/log.h"

namespace tessel {
namespace {

std::atomic<XID> watchedWindow{0};
XErrorHandler gdkErrorHandler = nullptr;

// GDK takes such a destroy for a foreign one and then trips over the GL
// surface it still holds for the window, or over the next request drawing
// into it; what is left to do is what a close does: end, without touching
// the window again.
[[noreturn]] void endAsClosed() {
    logLine("the window was destroyed from outside the program: ending");
    std::fflush(nullptr);
    _exit(0);
}

gboolean onXEvent(GdkX11Display*, gpointer event, gpointer) {
    const auto* x = static_cast<const XEvent*>(event);
    if (x->type == DestroyNotify && x->xdestroywindow.window == watchedWindow.load()) endAsClosed();
    return FALSE;
}

// Requests already on their way when the window went fail before its
// destroy notice is read: they tell the same news.
int onXError(Display* display, XErrorEvent* error) {
    const bool windowGone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (windowGone && error->resourceid == watchedWindow.load()) endAsClosed();
    return gdkErrorHandler ? gdkErrorHandler(display, error) : 0;
}

// From here on GTK takes the window down itself: its destroy is no news.
void stopWatching(GtkWidget*, gpointer) { watchedWindow = 0; }

void watchOnceRealized(GtkWidget* window, gpointer) {
    GdkDisplay* display = gtk_widget_get_display(window);
    if (!GDK_IS_X11_DISPLAY(display)) return;
    watchedWindow = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    g_signal_connect(display, "xevent", G_CALLBACK(onXEvent), nullptr);
    if (!gdkErrorHandler) gdkErrorHandler = XSetErrorHandler(onXError);
}

}  // namespace

void endWhenDestroyedOutside(GtkWindow* window) {
    g_signal_connect(window, "realize", G_CALLBACK(watchOnceRealized), nullptr);
    g_signal_connect(window, "unrealize", G_CALLBACK(stopWatching), nullptr);
}

}  // namespace tessel
