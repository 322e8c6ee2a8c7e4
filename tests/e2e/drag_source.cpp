// A stand-in for a file manager in window scenarios: a small window titled
// "tessel-drag-source" from which the given addresses can be dragged as a
// file list (text/uri-list), the way a file manager offers files. A drag
// started on it with the mouse (xdotool) carries them; the program ends when
// the drag ends, printing "dropped" or "cancelled".
//
//   tessel-drag-source URI...
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace {

GdkContentProvider* offerFiles(GtkDragSource*, double, double, gpointer files) {
    GdkFileList* list = gdk_file_list_new_from_list(static_cast<GSList*>(files));
    return gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
}

void onDropFinished(GdkDrag*, gpointer done) {
    std::printf("dropped\n");
    std::fflush(stdout);
    *static_cast<bool*>(done) = true;
}

void onCancel(GtkDragSource*, GdkDrag*, GdkDragCancelReason, gpointer done) {
    std::printf("cancelled\n");
    std::fflush(stdout);
    *static_cast<bool*>(done) = true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !gtk_init_check()) {
        std::fprintf(stderr, "usage: tessel-drag-source URI... (with a display)\n");
        return 64;
    }
    GSList* files = nullptr;
    for (int i = argc - 1; i >= 1; --i) files = g_slist_prepend(files, g_file_new_for_uri(argv[i]));

    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "tessel-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    GtkWidget* label = gtk_label_new("drag me");
    gtk_window_set_child(GTK_WINDOW(window), label);

    bool done = false;
    GtkDragSource* source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
    g_signal_connect(source, "prepare", G_CALLBACK(offerFiles), files);
    g_signal_connect(source, "drag-cancel", G_CALLBACK(onCancel), &done);
    gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
    // A finished drop reaches the source as the drag's "dnd-finished".
    g_signal_connect(source, "drag-begin",
                     G_CALLBACK(+[](GtkDragSource*, GdkDrag* drag, gpointer done) {
                         g_signal_connect(drag, "dnd-finished", G_CALLBACK(onDropFinished), done);
                     }),
                     &done);
    // Nobody dragged within a minute: give up.
    g_timeout_add_seconds(
        60, +[](gpointer) -> gboolean { std::exit(1); }, nullptr);
    gtk_window_present(GTK_WINDOW(window));
    std::printf("ready\n");
    std::fflush(stdout);
    while (!done) g_main_context_iteration(nullptr, TRUE);
    return 0;
}
