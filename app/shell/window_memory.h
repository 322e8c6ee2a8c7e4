#pragma once

#include <gtk/gtk.h>

#include "core/config.h"

namespace tessel {

// Gives the window the size, place and maximized state it had when it last
// closed (what the settings file holds of them), and keeps them in the file
// when they change (a second after they last did, so that an end by a signal
// or a crash forgets nothing) and when it closes. Call before the window is
// shown. The place is the frame's top-left corner, read and asked for
// through X; a place from which the window would not reach any monitor is
// not used, nor is one under another display server. `settings` outlives the window.
void rememberWindowPlacement(GtkWindow* window, Config& settings);

}  // namespace tessel
