#include "app/shell/view_keeps_focus.h"

namespace tessel {
namespace {

struct FocusKeeper {
    GtkWindow* window;
    GtkWidget* view;  // cleared when the view goes
    guint pending = 0;
};

// The view itself, or one of its own popups (a select's menu). Not the
// hidden text widget the view keeps inside: Tab past the page's last
// control moves the focus there, and the page hears no key after it.
bool focusInView(const FocusKeeper& keeper) {
    GtkWidget* focus = gtk_window_get_focus(keeper.window);
    if (!focus) return false;
    if (focus == keeper.view) return true;
    GtkWidget* popup = gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER);
    return popup && gtk_widget_is_ancestor(popup, keeper.view);
}

gboolean giveFocusBack(gpointer data) {
    auto* keeper = static_cast<FocusKeeper*>(data);
    keeper->pending = 0;
    if (keeper->view && gtk_widget_get_mapped(keeper->view) && !focusInView(*keeper)) {
        gtk_widget_grab_focus(keeper->view);
    }
    return G_SOURCE_REMOVE;
}

// GTK may clear the focus before it looks for the next widget to give it
// to: the view takes it back once GTK is done.
void onFocusMoved(GObject*, GParamSpec*, gpointer data) {
    auto* keeper = static_cast<FocusKeeper*>(data);
    if (keeper->pending || !keeper->view || focusInView(*keeper)) return;
    keeper->pending = g_idle_add(giveFocusBack, keeper);
}

void forget(gpointer data, GClosure*) {
    auto* keeper = static_cast<FocusKeeper*>(data);
    if (keeper->pending) g_source_remove(keeper->pending);
    if (keeper->view) {
        g_object_remove_weak_pointer(G_OBJECT(keeper->view),
                                     reinterpret_cast<gpointer*>(&keeper->view));
    }
    delete keeper;
}

}  // namespace

void keepFocusInView(GtkWindow* window, WebKitWebView* view) {
    auto* keeper = new FocusKeeper{window, GTK_WIDGET(view)};
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&keeper->view));
    // The keeper lives as long as this handler, that is, as the window.
    g_signal_connect_data(window, "notify::focus-widget", G_CALLBACK(onFocusMoved), keeper, forget,
                          GConnectFlags(0));
}

}  // namespace tessel
