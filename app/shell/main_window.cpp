/*
 * Builds the main window with its web view, answers the view's requests for interface files from
 * memory, and keeps every page but the interface out of it. registerInterfaceScheme has to run
 * before loadStartPage, since the start address has no handler until then. createMainWindow
 * connects the policy handlers but loads nothing, which leaves the caller room to attach to the
 * view first. When the load starts, decidePolicy admits the address and serveInterfaceFile
 * supplies the bytes. Web addresses go instead to the one ExternalOpener that decidePolicy and
 * refuseNewView share.
 */
#include "app/shell/main_window.h"

#include <libsoup/soup.h>

#include <string>

#include "app/shell/interface_files.h"
#include "app/shell/outside_close.h"
#include "app/shell/page_draw_watch.h"
#include "app/shell/quit_key.h"
#include "app/shell/view_keeps_focus.h"
#include "app/shell/web_engine_tuning.h"
#include "core/gobject_ptr.h"
#include "core/log.h"

namespace tessel {
namespace {

// The same colour stands in the style sheet of applyBackgroundStyle (0x1B = 27, 0x26 = 38, 0x36 =
// 54). Change both together, or the window and the still empty view will differ.
constexpr GdkRGBA kBackground{27 / 255.0f, 38 / 255.0f, 54 / 255.0f, 1.0f};  // #1B2636

// Each path finishes the request exactly once: with the lookup's error when there are no contents,
// otherwise with a 200 response.
void serveInterfaceFile(WebKitURISchemeRequest* request, gpointer) {
    GErrorPtr error;
    InterfaceFile file = lookupInterfaceFile(webkit_uri_scheme_request_get_path(request), error);
    if (!file.contents) {
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    gsize size = g_bytes_get_size(file.contents.get());
    // The stream takes its own reference on the bytes, so they outlive `file` while WebKit reads
    // them after this function returns.
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(file.contents.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), file.mimeType.c_str());
    // Scripts read the type from the headers (fetch), so it is sent there too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", file.mimeType.c_str());
    soup_message_headers_replace(headers, "Content-Length", std::to_string(size).c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

bool isWebAddress(const char* uri) {
    return uri && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://"));
}

bool isInterfaceAddress(const char* uri) {
    return uri && (g_str_has_prefix(uri, kStartPage) || g_strcmp0(uri, "about:blank") == 0);
}

// Returning TRUE tells WebKit that the decision is already made here. An https link is opened
// outside and ignored in the view; a file: or mailto: link is ignored and goes nowhere.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer openerData) {
    auto& openExternal = *static_cast<ExternalOpener*>(openerData);
    // This comes before the cast below, because a response decision is not a navigation decision
    // and carries no action.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's default
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // An interface address is admitted only into the present view; asked for as a new window, it
    // falls through and is ignored.
    if (!newWindow && isInterfaceAddress(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (isWebAddress(uri)) openExternal(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// window.open asks for a new view directly: its address goes to the default
// browser like a "_blank" link, and no view of ours is ever made for it.
GtkWidget* refuseNewView(WebKitWebView*, WebKitNavigationAction* action, gpointer openerData) {
    auto& openExternal = *static_cast<ExternalOpener*>(openerData);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (isWebAddress(uri)) openExternal(uri);
    return nullptr;
}

gboolean suppressContextMenu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer) {
    return TRUE;
}

// The provider is installed for the whole display on the first call only; later calls just add the
// class. It needs an open display.
void applyBackgroundStyle(GtkWindow* window) {
    static GtkCssProvider* provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, "window.tessel-main { background-color: #1B2636; }",
                                        -1);
        gtk_style_context_add_provider_for_display(gdk_display_get_default(),
                                                   GTK_STYLE_PROVIDER(css),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return css;
    }();
    (void)provider;
    gtk_widget_add_css_class(GTK_WIDGET(window), "tessel-main");
}

}  // namespace

void openInDefaultBrowser(const std::string& uri) {
    GErrorSlot error;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out())) {
        GErrorPtr failure = error.take();
        logLine("cannot open " + uri + ": " + (failure ? failure->message : "unknown error"));
    }
}

void registerInterfaceScheme() {
    WebKitWebContext* context = webkit_web_context_get_default();
    tuneWebContext(context);
    webkit_web_context_register_uri_scheme(context, kInterfaceScheme, serveInterfaceFile, nullptr,
                                           nullptr);
}

MainWindow createMainWindow(GtkApplication* application, ExternalOpener openExternal) {
    MainWindow main;
    main.window = GTK_WINDOW(gtk_application_window_new(application));
    gtk_window_set_title(main.window, "tesselview");
    gtk_window_set_default_size(main.window, 1024, 768);
    gtk_window_set_resizable(main.window, TRUE);
    gtk_window_set_decorated(main.window, TRUE);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(main.window), FALSE);
    applyBackgroundStyle(main.window);
    endWhenDestroyedOutside(main.window);
    closeOnControlQ(main.window);

    // A player: clips start with their sound when the interface asks,
    // also when one clip follows another without a click.
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    // The policies can be set only at construction, hence g_object_new. The view keeps its own
    // reference, so ours is dropped right after.
    main.view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "website-policies", policies, nullptr));
    g_object_unref(policies);
    WebKitSettings* settings = webkit_web_view_get_settings(main.view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    tuneWebSettings(settings);
    // Every new window the page asks for goes to the default browser (see
    // decidePolicy), so the page's own script may ask for one: otherwise
    // WebKit drops window.open and script-followed "_blank" links that come
    // without a click as popups, and nothing happens at all.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_web_view_set_zoom_level(main.view, 1.0);
    webkit_web_view_set_background_color(main.view, &kBackground);

    // The opener belongs to the "decide-policy" connection, which deletes it when the handler
    // goes. The "create" handler borrows the same pointer and has no deleter, so it is freed once;
    // the two must be disconnected together.
    auto* opener = new ExternalOpener(std::move(openExternal));
    g_signal_connect_data(
        main.view, "decide-policy", G_CALLBACK(decidePolicy), opener,
        [](gpointer data, GClosure*) { delete static_cast<ExternalOpener*>(data); },
        GConnectFlags(0));
    g_signal_connect(main.view, "create", G_CALLBACK(refuseNewView), opener);
    g_signal_connect(main.view, "context-menu", G_CALLBACK(suppressContextMenu), nullptr);
    // From here the window owns the view, and the pointers in the returned MainWindow are
    // borrowed.
    gtk_window_set_child(main.window, GTK_WIDGET(main.view));
    watchPageIsDrawn(main.window, main.view);
    keepFocusInView(main.window, main.view);
    return main;
}

void loadStartPage(const MainWindow& window) { webkit_web_view_load_uri(window.view, kStartPage); }

}  // namespace tessel
