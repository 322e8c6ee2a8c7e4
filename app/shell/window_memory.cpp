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

// How long the window's size and place must hold still before they are
// saved: a drag or a resize is many changes, and one write is enough.
constexpr guint kSaveAfterMs = 1000;
constexpr guint kFirstLookMs = 100;

struct Memory {
    Config& settings;
    std::optional<WindowPoint> wantedPosition;
    GtkWindow* window = nullptr;
    guint saveTimer = 0;
    guint firstLookTimer = 0;
    gulong xEventHandler = 0;
    gulong surfaceHandler = 0;
    bool followingUp = false;  // the asked place is still being put in force
    // What the file holds of the window, or, before the first look, none:
    // the place a window manager gives at the start is not the user's.
    std::optional<WindowPlacement> settled;
};

bool samePlacement(const WindowPlacement& a, const WindowPlacement& b) {
    const bool samePosition = a.position.has_value() == b.position.has_value() &&
                              (!a.position || (a.position->x == b.position->x &&
                                               a.position->y == b.position->y));
    return a.width == b.width && a.height == b.height && samePosition &&
           a.maximized == b.maximized;
}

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
    Memory* memory;  // lives as long as the window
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
    if (!again) followUp->memory->followingUp = false;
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
    memory->followingUp = true;
    auto* followUp = new PlaceFollowUp{{}, point, memory};
    g_weak_ref_init(&followUp->window, widget);
    g_timeout_add_full(G_PRIORITY_DEFAULT, kPlaceCheckMs, checkAskedPosition, followUp,
                       [](gpointer data) {
                           auto* followUp = static_cast<PlaceFollowUp*>(data);
                           g_weak_ref_clear(&followUp->window);
                           delete followUp;
                       });
}

// The window's size and place as they are now, over what the file holds.
WindowPlacement placementNow(GtkWindow* window, const Config& settings) {
    WindowPlacement placement = readWindowPlacement(settings);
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
    return placement;
}

void save(Memory& memory, const WindowPlacement& placement) {
    if (Error error = saveWindowPlacement(memory.settings, placement))
        logLine("cannot keep the window's size and place: " + *error);
    memory.settled = placement;
}

// Kept as it changes, so that an end by a signal or a crash keeps it too.
gboolean saveIfChanged(gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    if (memory->followingUp) return G_SOURCE_CONTINUE;  // looked at again later
    memory->saveTimer = 0;
    if (!memory->settled) return G_SOURCE_REMOVE;  // the window's own start, not the user's
    const WindowPlacement placement = placementNow(memory->window, memory->settings);
    if (!samePlacement(placement, *memory->settled)) save(*memory, placement);
    return G_SOURCE_REMOVE;
}

void saveSoon(Memory* memory) {
    if (memory->saveTimer) g_source_remove(memory->saveTimer);
    memory->saveTimer = g_timeout_add(kSaveAfterMs, saveIfChanged, memory);
}

void onSizeOrStateChanged(GObject*, GParamSpec*, gpointer data) {
    saveSoon(static_cast<Memory*>(data));
}

// The window manager tells a move of the frame with a ConfigureNotify to the
// window itself; GTK has no signal for a move.
gboolean onXEvent(GdkX11Display*, gpointer event, gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    const auto* x = static_cast<const XEvent*>(event);
    if (x->type == ConfigureNotify) {
        if (auto own = xWindowOf(memory->window); own && own->window == x->xconfigure.window)
            saveSoon(memory);
    }
    return FALSE;  // GTK handles it as always
}

// The first look, which later changes are measured against, is taken once X
// has mapped the window: the window manager has framed and placed it by
// then, and the asked place has been put in force.
gboolean takeFirstLook(gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    if (memory->followingUp) return G_SOURCE_CONTINUE;
    memory->firstLookTimer = 0;
    if (!memory->settled) memory->settled = placementNow(memory->window, memory->settings);
    return G_SOURCE_REMOVE;
}

void onSurfaceMapped(GObject* surface, GParamSpec*, gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    if (!gdk_surface_get_mapped(GDK_SURFACE(surface)) || memory->settled ||
        memory->firstLookTimer)
        return;
    memory->firstLookTimer = g_timeout_add(kFirstLookMs, takeFirstLook, memory);
}

void watchChanges(GtkWidget* widget, gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (GDK_IS_X11_DISPLAY(display) && !memory->xEventHandler)
        memory->xEventHandler =
            g_signal_connect(display, "xevent", G_CALLBACK(onXEvent), memory);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    if (surface && !memory->surfaceHandler) {
        memory->surfaceHandler =
            g_signal_connect(surface, "notify::mapped", G_CALLBACK(onSurfaceMapped), memory);
        onSurfaceMapped(G_OBJECT(surface), nullptr, memory);
    }
}

void stopWatching(GtkWidget* widget, gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    if (memory->saveTimer) g_source_remove(memory->saveTimer);
    memory->saveTimer = 0;
    if (memory->firstLookTimer) g_source_remove(memory->firstLookTimer);
    memory->firstLookTimer = 0;
    if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
        surface && memory->surfaceHandler)
        g_signal_handler_disconnect(surface, memory->surfaceHandler);
    memory->surfaceHandler = 0;
    if (memory->xEventHandler)
        g_signal_handler_disconnect(gtk_widget_get_display(widget), memory->xEventHandler);
    memory->xEventHandler = 0;
}

gboolean keepPlacement(GtkWindow* window, gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    save(*memory, placementNow(window, memory->settings));
    return FALSE;  // the window closes as it would
}

}  // namespace

void rememberWindowPlacement(GtkWindow* window, Config& settings) {
    const WindowPlacement placement = readWindowPlacement(settings);
    if (placement.width && placement.height)
        gtk_window_set_default_size(window, static_cast<int>(*placement.width),
                                    static_cast<int>(*placement.height));
    if (placement.maximized) gtk_window_maximize(window);
    auto* memory = new Memory{settings, placement.maximized ? std::nullopt : placement.position,
                              window, 0, 0, 0, 0, false, std::nullopt};
    g_signal_connect_after(window, "realize", G_CALLBACK(askForPosition), memory);
    g_signal_connect_after(window, "map", G_CALLBACK(keepAskedPosition), memory);
    g_signal_connect_after(window, "map", G_CALLBACK(watchChanges), memory);
    for (const char* change : {"notify::default-width", "notify::default-height",
                               "notify::maximized", "notify::fullscreened"})
        g_signal_connect(window, change, G_CALLBACK(onSizeOrStateChanged), memory);
    g_signal_connect(window, "destroy", G_CALLBACK(stopWatching), memory);
    g_signal_connect_data(
        window, "close-request", G_CALLBACK(keepPlacement), memory,
        [](gpointer data, GClosure*) { delete static_cast<Memory*>(data); }, GConnectFlags(0));
}

}  // namespace tessel
