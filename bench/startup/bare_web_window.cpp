// The floor under our start-up: a GTK 4 window whose WebKitGTK view, tuned
// as ours is, loads a one-line page from a custom scheme, painted in the
// colour of our control bar. bench/startup/run.sh times it as it times our
// program, so that what our start-up adds to the engine's own shows.
//   bare_web_window [ADDRESS]
// With an address the view loads that page instead (the benchmark's page
// that only plays a clip, for the engine's own memory while playing).
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "app/shell/web_engine_tuning.h"

namespace {

constexpr const char* kPage =
    "<!doctype html><html><body style=\"margin:0;height:100vh;background:#2c2c2c\"></body></html>";

void servePage(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream = g_memory_input_stream_new_from_data(kPage, -1, nullptr);
    webkit_uri_scheme_request_finish(request, stream, -1, "text/html");
    g_object_unref(stream);
}

void activate(GtkApplication* application, gpointer address) {
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(application));
    gtk_window_set_default_size(window, 1024, 768);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    tessel::tuneWebSettings(webkit_web_view_get_settings(view));
    gtk_window_set_child(window, GTK_WIDGET(view));
    webkit_web_view_load_uri(view, address ? static_cast<const char*>(address) : "bare://page/");
    gtk_window_present(window);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init();
    WebKitWebContext* context = webkit_web_context_get_default();
    tessel::tuneWebContext(context);
    webkit_web_context_register_uri_scheme(context, "bare", servePage, nullptr, nullptr);
    GtkApplication* application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(activate), argc > 1 ? argv[1] : nullptr);
    return g_application_run(G_APPLICATION(application), 0, nullptr);
}
