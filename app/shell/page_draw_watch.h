#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace tessel {

// Watches that the window shows the page once it has loaded: when the view
// draws nothing but its background colour for more than two seconds, the
// page is loaded again in a new web process and a line says so. A stuck page is never left to the
// user, whatever state of the web engine left it undrawn.
void watchPageIsDrawn(GtkWindow* window, WebKitWebView* view);

// Whether a picture (premultiplied ARGB32 pixels) is, but for a sliver,
// all the window's background colour or not drawn at all (transparent).
bool onlyBackground(const guchar* pixels, int width, int height, gsize stride);

}  // namespace tessel
