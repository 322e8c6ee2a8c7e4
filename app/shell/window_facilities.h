#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tessel {

// Window and dialog facilities of the shell for the service
// operations. Each may be called from any thread: off the main thread the
// caller blocks while the main thread does the work.

// Opens the native folder chooser ("请选择视频目录") and waits until the user
// closes it. Returns the chosen folder's absolute path, "" when cancelled.
std::string selectDirectory();

// The current window (the active one, else the first) leaves fullscreen when
// it is fullscreen, else enters it. Returns true when it has just entered
// fullscreen; false when it left, or when there is no window.
bool toggleFullscreen();

// Whether the current window is fullscreen; false when there is none.
bool isFullscreen();

// The application whose windows these facilities act on.
void setWindowApplication(GtkApplication* application);

}  // namespace tessel
