#pragma once

#include <gtk/gtk.h>

namespace tessel {

// Whether the window is on the screen for the user to see: mapped, and not
// minimised. The page's watches judge it only then.
bool windowShown(GtkWindow* window);

}  // namespace tessel
