#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "app/desktop/playback_state.h"
#include "core/events.h"

namespace tessel {

// The desktop's media controls (media keys, the panel's player applet,
// playerctl): the MPRIS interfaces org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2 under the name
// org.mpris.MediaPlayer2.tesselview (or ….instance<pid> when another
// process holds it). Properties come from the page's playback reports;
// what the desktop asks for goes to the page as the event "media-control"
// with {"action": ...}, and the page applies the control bar's rules.
// Raise and Quit act on the window directly. Main thread only.
class MprisService {
  public:
    // `clipFolder` gives the clip folder of the moment, from which the
    // clip's file address is made.
    MprisService(GDBusConnection* bus, GtkWindow* window, EventSink& events,
                 std::function<std::string()> clipFolder);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // Takes the page's latest report; announces what changed.
    void update(const PlaybackState& state);

  private:
    static const GDBusInterfaceVTable* vtable();
    static void onMethodCall(GDBusConnection*, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* onGetProperty(GDBusConnection*, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error,
                                   gpointer self);
    static gboolean onSetProperty(GDBusConnection*, const gchar* sender, const gchar* path,
                                  const gchar* interface, const gchar* property, GVariant* value,
                                  GError** error, gpointer self);
    static void onNameLost(GDBusConnection*, const gchar* name, gpointer self);

    void callMethod(const std::string& interface, const std::string& method, GVariant* parameters,
                    GDBusMethodInvocation* invocation);
    void ask(const std::string& action, double value = 0);
    void ownName(const std::string& name);
    // Every announced property of one interface, as D-Bus values (owned).
    std::map<std::string, GVariant*> properties(const std::string& interface) const;
    void announceChanges(const std::string& interface, std::map<std::string, GVariant*>& before);
    int64_t positionNow() const;

    GDBusConnection* bus_;  // owned by the application
    GtkWindow* window_;
    EventSink& events_;
    std::function<std::string()> clipFolder_;
    guint rootRegistration_ = 0;
    guint playerRegistration_ = 0;
    guint nameOwner_ = 0;
    bool triedInstanceName_ = false;
    PlaybackState state_;
    std::chrono::steady_clock::time_point reportedAt_ = std::chrono::steady_clock::now();
};

}  // namespace tessel
