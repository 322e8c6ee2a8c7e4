#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tessel {

// Keeps the screen awake while a clip plays, through GTK's application
// inhibit (on X11 outside a sandbox GTK 4.8 asks the GNOME session manager,
// org.gnome.SessionManager.Inhibit, when it is on the session bus at start).
// Main thread only.
class IdleInhibit {
  public:
    IdleInhibit(GtkApplication* application, GtkWindow* window);
    ~IdleInhibit() { release(); }
    IdleInhibit(const IdleInhibit&) = delete;
    IdleInhibit& operator=(const IdleInhibit&) = delete;

    // Holds the inhibit while `awake`, with the reason shown by the desktop;
    // releases it otherwise. Repeated calls change nothing.
    void keepAwake(bool awake, const std::string& reason);
    void release();

  private:
    GtkApplication* application_;
    GtkWindow* window_;
    bool held_ = false;
    guint cookie_ = 0;  // 0 when the desktop offers no inhibit
};

}  // namespace tessel
