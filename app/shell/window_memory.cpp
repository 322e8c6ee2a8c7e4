#include "app/shell/window_memory.h"

#include <gdk/x11/gdkx.h>

#include <optional>
#include <vector>

#include "app/desktop/window_reach.h"
#include "core/log.h"
#include "core/remembered_settings.h"

namespace tessel {
namespace {

struct XWindowOf {
    Display* display = nullptr;
    Window window = 0;
};

std::optional<XWindowOf> xWindowOf(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!GDK_IS_X11_DISPLAY(display) || surface == nullptr) return std::nullopt;
    return XWindowOf{gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface)};
}

// The window manager's frame around the window (the window itself when none
// frames it): the window's ancestor just below the root.
std::optional<WindowPoint> framePosition(const XWindowOf& x) {
    Window current = x.window;
    while (true) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x.display, current, &root, &parent, &children, &count)) return std::nullopt;
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        current = parent;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x.display, current, &attributes)) return std::nullopt;
    return WindowPoint{attributes.x, attributes.y};
}

std::vector<ScreenArea> monitorAreas(GdkDisplay* display) {
    std::vector<ScreenArea> areas;
    GListModel* monitors = gdk_display_get_monitors(display);
    for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
        auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(monitor, &geometry);
        areas.push_back({geometry.x, geometry.y, geometry.width, geometry.height});
        g_object_unref(monitor);
    }
    return areas;
}

struct Memory {
    Config& settings;
    std::optional<WindowPoint> wantedPosition;
};

// Asks for the remembered place before the window is mapped: the window
// manager takes a place the program (or the user) specified as given, with
// the frame's corner at the point asked for.
void askForPosition(GtkWidget* widget, gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    if (!memory->wantedPosition) return;
    auto x = xWindowOf(GTK_WINDOW(widget));
    if (!x) return;
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(GTK_WINDOW(widget), &width, &height);
    const WindowPoint point = *memory->wantedPosition;
    if (!frameReachable({point.x, point.y, width, height},
                        monitorAreas(gtk_widget_get_display(widget)))) {
        memory->wantedPosition.reset();
        return;
    }
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    XGetWMNormalHints(x->display, x->window, hints, &supplied);
    hints->flags |= USPosition | PWinGravity;
    hints->win_gravity = NorthWestGravity;
    hints->x = static_cast<int>(point.x);
    hints->y = static_cast<int>(point.y);
    XSetWMNormalHints(x->display, x->window, hints);
    XFree(hints);
    XMoveWindow(x->display, x->window, static_cast<int>(point.x), static_cast<int>(point.y));
}

// Moves the window's frame to `point` unless it stands there already;
// answers whether it did.
bool moveUnlessAt(const XWindowOf& x, WindowPoint point) {
    const auto now = framePosition(x);
    if (now && now->x == point.x && now->y == point.y) return true;
    XMoveWindow(x.display, x.window, static_cast<int>(point.x), static_cast<int>(point.y));
    return false;
}

// How long after the window is shown its place is looked at again, and how
// often: a window manager under load may frame and place the window well
// after GTK reports it mapped.
constexpr guint kPlaceCheckMs = 50;
constexpr int kPlaceChecks = 30;
constexpr int kPlaceSettledChecks = 4;

// One window's follow-up of its asked place; ends when the place has held for
// a few checks, when the checks run out, or when the window is gone.
struct PlaceFollowUp {
    GWeakRef window;
    WindowPoint point;
    int checksLeft = kPlaceChecks;
    int heldChecks = 0;
};

gboolean checkAskedPosition(gpointer data) {
    auto* followUp = static_cast<PlaceFollowUp*>(data);
    auto* window = static_cast<GtkWindow*>(g_weak_ref_get(&followUp->window));
    if (!window) return G_SOURCE_REMOVE;
    bool again = --followUp->checksLeft > 0 && !gtk_window_is_maximized(window) &&
                 !gtk_window_is_fullscreen(window);
    if (again) {
        if (auto x = xWindowOf(window)) {
            if (moveUnlessAt(*x, followUp->point))
                again = ++followUp->heldChecks < kPlaceSettledChecks;
            else
                followUp->heldChecks = 0;
        }
    }
    g_object_unref(window);
    return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// GTK sets the window's size hints again as it maps it, and a window manager
// may then place it after all: once shown, the window is moved where it was
// asked to be, and looked at again for a moment, until the place holds.
void keepAskedPosition(GtkWidget* widget, gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    if (!memory->wantedPosition) return;
    const WindowPoint point = *memory->wantedPosition;
    memory->wantedPosition.reset();
    auto x = xWindowOf(GTK_WINDOW(widget));
    if (!x || gtk_window_is_maximized(GTK_WINDOW(widget))) return;
    moveUnlessAt(*x, point);
    auto* followUp = new PlaceFollowUp{{}, point};
    g_weak_ref_init(&followUp->window, widget);
    g_timeout_add_full(G_PRIORITY_DEFAULT, kPlaceCheckMs, checkAskedPosition, followUp,
                       [](gpointer data) {
                           auto* followUp = static_cast<PlaceFollowUp*>(data);
                           g_weak_ref_clear(&followUp->window);
                           delete followUp;
                       });
}

gboolean keepPlacement(GtkWindow* window, gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    WindowPlacement placement = readWindowPlacement(memory->settings);
    int width = 0;
    int height = 0;
    // The size the window has when neither maximized nor fullscreen.
    gtk_window_get_default_size(window, &width, &height);
    if (width >= kSmallestWindowSide && height >= kSmallestWindowSide) {
        placement.width = width;
        placement.height = height;
    }
    const bool fullscreen = gtk_window_is_fullscreen(window);
    placement.maximized = gtk_window_is_maximized(window);
    // A maximized or fullscreen frame stands at the monitor's corner: the
    // place to come back to is the one from before.
    if (!placement.maximized && !fullscreen) {
        if (auto x = xWindowOf(window)) {
            if (auto position = framePosition(*x)) placement.position = position;
        }
    }
    if (Error error = saveWindowPlacement(memory->settings, placement))
        logLine("cannot keep the window's size and place: " + *error);
    return FALSE;  // the window closes as it would
}

}  // namespace

void rememberWindowPlacement(GtkWindow* window, Config& settings) {
    const WindowPlacement placement = readWindowPlacement(settings);
    if (placement.width && placement.height)
        gtk_window_set_default_size(window, static_cast<int>(*placement.width),
                                    static_cast<int>(*placement.height));
    if (placement.maximized) gtk_window_maximize(window);
    auto* memory = new Memory{settings, placement.maximized ? std::nullopt : placement.position};
    g_signal_connect_after(window, "realize", G_CALLBACK(askForPosition), memory);
    g_signal_connect_after(window, "map", G_CALLBACK(keepAskedPosition), memory);
    g_signal_connect_data(
        window, "close-request", G_CALLBACK(keepPlacement), memory,
        [](gpointer data, GClosure*) { delete static_cast<Memory*>(data); }, GConnectFlags(0));
}

}  // namespace tessel
