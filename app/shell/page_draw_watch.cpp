#include "app/shell/page_draw_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/shell/window_shown.h"
#include "core/gobject_ptr.h"
#include "core/log.h"

namespace tessel {
namespace {

constexpr guint kCheckEveryMs = 1000;
constexpr gint64 kFirstPaintGraceUs = 5 * G_USEC_PER_SEC;  // a busy machine's first screen
constexpr int kBlankChecksBeforeReload = 3;                // more than two seconds
constexpr float kScale = 1.0f / 8;                         // a small picture is enough to tell

struct Watch {
    GtkWindow* window;
    WebKitWebView* view;
    // Kept for the view's life: GTK hands it each picture the view drew. A
    // paintable made afresh while a redraw is pending (the view's last
    // picture already dropped, as it is many times a second while a clip
    // plays) would be empty, and an empty picture is no undrawn page.
    GObjectPtr<GdkPaintable> picture;
    guint timer = 0;
    gint64 loadedAt = 0;  // 0 while the page loads
    gint64 shownAt = 0;   // when the window was last mapped, resized or changed its state
    int width = 0, height = 0;
    int blankChecks = 0;
};

// The view's last drawn picture, rendered small with the window's own
// renderer.
bool viewDrawsNothing(const Watch& watch) {
    const int width = gtk_widget_get_width(GTK_WIDGET(watch.view));
    const int height = gtk_widget_get_height(GTK_WIDGET(watch.view));
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(watch.window));
    if (width <= 0 || height <= 0 || !renderer) return false;
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gtk_snapshot_scale(snapshot, kScale, kScale);
    gdk_paintable_snapshot(watch.picture.get(), GDK_SNAPSHOT(snapshot), width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node) return true;  // nothing at all to draw
    const int smallWidth = std::max(1, static_cast<int>(std::ceil(width * kScale)));
    const int smallHeight = std::max(1, static_cast<int>(std::ceil(height * kScale)));
    graphene_rect_t viewport =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(smallWidth), static_cast<float>(smallHeight));
    GObjectPtr<GdkTexture> texture(gsk_renderer_render_texture(renderer, node, &viewport));
    gsk_render_node_unref(node);
    const int textureWidth = gdk_texture_get_width(texture.get());
    const int textureHeight = gdk_texture_get_height(texture.get());
    const gsize stride = static_cast<gsize>(textureWidth) * 4;
    std::vector<guchar> pixels(stride * static_cast<gsize>(textureHeight));
    gdk_texture_download(texture.get(), pixels.data(), stride);
    return nothingDrawn(pixels.data(), textureWidth, textureHeight, stride);
}

gboolean check(gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    // The engine draws again only some time after the page loads, or the
    // window comes back from being minimised or hidden, or takes a new size.
    const gint64 now = g_get_monotonic_time();
    const int width = gtk_widget_get_width(GTK_WIDGET(watch->view));
    const int height = gtk_widget_get_height(GTK_WIDGET(watch->view));
    if (width != watch->width || height != watch->height) {
        watch->width = width;
        watch->height = height;
        watch->shownAt = now;
    }
    const bool settled = watch->loadedAt && now - watch->loadedAt > kFirstPaintGraceUs &&
                         now - watch->shownAt > kFirstPaintGraceUs;
    if (!settled || !gtk_widget_get_mapped(GTK_WIDGET(watch->view)) || !windowShown(watch->window)) {
        watch->blankChecks = 0;
        return G_SOURCE_CONTINUE;
    }
    if (!viewDrawsNothing(*watch)) {
        watch->blankChecks = 0;
        return G_SOURCE_CONTINUE;
    }
    if (++watch->blankChecks < kBlankChecksBeforeReload) return G_SOURCE_CONTINUE;
    logLine("the window showed none of the page for " + std::to_string(watch->blankChecks - 1) +
            " s: reloading the page in a new web process");
    watch->blankChecks = 0;
    watch->loadedAt = 0;
    // The state that left it undrawn may outlive a reload in the same
    // process: a new one starts from scratch.
    webkit_web_view_terminate_web_process(watch->view);
    webkit_web_view_reload(watch->view);
    return G_SOURCE_CONTINUE;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (event == WEBKIT_LOAD_STARTED) watch->loadedAt = 0;
    if (event == WEBKIT_LOAD_FINISHED) watch->loadedAt = g_get_monotonic_time();
}

constexpr char kWatchKey[] = "tessel-page-draw-watch";

// Connected with the view as its object, so that it goes with the view.
void onWindowShownOrChanged(GObject*, GParamSpec*, gpointer view) {
    if (auto* watch = static_cast<Watch*>(g_object_get_data(G_OBJECT(view), kWatchKey)))
        watch->shownAt = g_get_monotonic_time();
}

void onWindowRealized(GtkWidget* window, gpointer view) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    for (const char* change : {"notify::mapped", "notify::state"})
        g_signal_connect_object(surface, change, G_CALLBACK(onWindowShownOrChanged), view,
                                GConnectFlags(0));
}

void onViewDestroyed(GtkWidget* view, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    g_source_remove(watch->timer);
    g_signal_handlers_disconnect_by_data(view, watch);
    g_object_set_data(G_OBJECT(view), kWatchKey, nullptr);
    delete watch;
}

}  // namespace

bool nothingDrawn(const guchar* pixels, int width, int height, gsize stride) {
    constexpr guchar kAlmostTransparent = 6;
    long bare = 0;
    for (int y = 0; y < height; ++y) {
        const guchar* row = pixels + stride * static_cast<gsize>(y);
        for (int x = 0; x < width; ++x)
            if (row[4 * x + 3] < kAlmostTransparent) ++bare;
    }
    // A tooltip left over an undrawn page still leaves it undrawn.
    return bare >= static_cast<long>(width) * height * 98 / 100;
}

void watchPageIsDrawn(GtkWindow* window, WebKitWebView* view) {
    auto* watch = new Watch{window, view,
                            GObjectPtr<GdkPaintable>(gtk_widget_paintable_new(GTK_WIDGET(view)))};
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), watch);
    watch->timer = g_timeout_add(kCheckEveryMs, check, watch);
    g_object_set_data(G_OBJECT(view), kWatchKey, watch);
    g_signal_connect(window, "realize", G_CALLBACK(onWindowRealized), view);
    g_signal_connect(view, "destroy", G_CALLBACK(onViewDestroyed), watch);
}

}  // namespace tessel
