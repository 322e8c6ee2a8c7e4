#pragma once

#include <gtk/gtk.h>

namespace tessel {

// Ends the program with status 0 when the X server destroys the window
// without GTK asking for it (a forced close, xkill-like tools). GTK 4.8
// would otherwise abort on the surface it can no longer take down.
void endWhenDestroyedOutside(GtkWindow* window);

}  // namespace tessel
