#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace tessel {

// Keeps the window's keyboard focus on the web view. Tab past the page's
// last control hands it on inside the view's own widgets, where the page
// hears no key until a click.
void keepFocusInView(GtkWindow* window, WebKitWebView* view);

}  // namespace tessel
