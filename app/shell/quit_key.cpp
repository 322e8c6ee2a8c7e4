#include "app/shell/quit_key.h"

namespace tessel {
namespace {

gboolean closeWindow(GtkWidget* widget, GVariant*, gpointer) {
    gtk_window_close(GTK_WINDOW(widget));
    return TRUE;
}

}  // namespace

void closeOnControlQ(GtkWindow* window) {
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    // Seen before the web view, which would take the key for the page.
    gtk_event_controller_set_propagation_phase(shortcuts, GTK_PHASE_CAPTURE);
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(shortcuts),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_q, GDK_CONTROL_MASK),
                         gtk_callback_action_new(closeWindow, nullptr, nullptr)));
    gtk_widget_add_controller(GTK_WIDGET(window), shortcuts);
}

}  // namespace tessel
