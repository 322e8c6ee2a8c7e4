#pragma once

#include <gtk/gtk.h>

namespace tessel {

// Ctrl+Q closes the window as its close button does, wherever the focus is
// (the page, one of its dialogs).
void closeOnControlQ(GtkWindow* window);

}  // namespace tessel
