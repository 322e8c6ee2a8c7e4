#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "core/events.h"

namespace tessel {

// Lets a folder dragged from a file manager (text/uri-list) be dropped on
// the window. The window takes such drops before the web view, which
// never navigates to them. The page gets the event "folder-dropped" with
// {"folder": PATH} for one local folder, else {"problem": "not-folder" |
// "several" | "not-local" | "name-not-utf8"}. Main thread only.
void acceptFolderDrops(GtkWindow* window, EventSink& events);

// What a drop of these addresses does; also the road of a drop that a test
// makes without a drag.
void handleDroppedUris(const std::vector<std::string>& uris, EventSink& events);

}  // namespace tessel
