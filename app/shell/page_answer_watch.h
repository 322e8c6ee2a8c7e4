#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace tessel {

// While the window is shown, the page is asked once a second, on its own
// main thread, where it stands (the current clip, its position, whether the
// playlist panel is open). A page that has not answered within five
// seconds, and whose web process's main thread then does not run for a
// second (a busy script keeps it running; a hang waits at no CPU), is
// replaced as a crashed one is: a line on standard error, the page loaded
// again in a new web process. The new page after such a replacement, or
// after a crash, is handed back the last state the old one told, unless the
// page hung again within a minute of being brought back. Main thread only.
void replaceWhenPageHangs(GtkWindow* window, WebKitWebView* view);

}  // namespace tessel
