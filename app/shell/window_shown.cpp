/*
 * Judges visibility from the window's GDK surface at each call, keeping no state.
 */
#include "app/shell/window_shown.h"

namespace tessel {

bool windowShown(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    // The surface is null until the window is realized, which counts as not shown.
    return surface && GDK_IS_TOPLEVEL(surface) && gdk_surface_get_mapped(surface) &&
           !(gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
}

}  // namespace tessel
