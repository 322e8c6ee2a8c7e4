#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace tessel {

// Watches that the window shows the page once it has loaded: when the view
// draws nothing (the window's background colour shows) for more than two
// seconds, the page is loaded again in a new web process and a line says
// so. A stuck page is never left to the user, whatever state of the web
// engine left it undrawn.
void watchPageIsDrawn(GtkWindow* window, WebKitWebView* view);

// Whether a picture of the view (premultiplied ARGB32 pixels) is, but for a
// sliver, not drawn at all: transparent, so that the window's background
// colour shows through. A drawn page is opaque, in its darkest parts too.
bool nothingDrawn(const guchar* pixels, int width, int height, gsize stride);

}  // namespace tessel
