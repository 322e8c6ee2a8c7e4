/*
 * Takes file lists dropped on the window, turns each file into its address and reports the verdict
 * on them as one event. onDrop only gathers the addresses; handleDroppedUris judges and emits, so
 * a drop made without a drag goes the same way.
 */
#include "app/desktop/folder_drop.h"

#include "app/desktop/dropped_items.h"
#include "core/gobject_ptr.h"

namespace tessel {
namespace {

gboolean onDrop(GtkDropTarget*, const GValue* value, double, double, gpointer events) {
    std::vector<std::string> uris;
    if (G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) {
        auto* files = static_cast<GdkFileList*>(g_value_get_boxed(value));
        GSList* list = files ? gdk_file_list_get_files(files) : nullptr;
        for (GSList* item = list; item; item = item->next) {
            GCharPtr uri(g_file_get_uri(G_FILE(item->data)));
            if (uri) uris.emplace_back(uri.get());
        }
        // Only the list's links belong to the caller; the files stay with the GdkFileList.
        g_slist_free(list);
    }
    handleDroppedUris(uris, *static_cast<EventSink*>(events));
    // TRUE even when the items are refused, since the event already tells the page why.
    return TRUE;
}

}  // namespace

void acceptFolderDrops(GtkWindow* window, EventSink& events) {
    GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    // Ahead of the web view's own drop handling, which sits below the window.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
    // The sink is kept as a bare pointer, so it must outlive the drop target.
    g_signal_connect(target, "drop", G_CALLBACK(onDrop), &events);
    gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(target));
}

void handleDroppedUris(const std::vector<std::string>& uris, EventSink& events) {
    DropVerdict verdict = judgeDroppedUris(uris);
    if (verdict.kind == DropVerdict::Kind::Folder)
        events.emit("folder-dropped", {{"folder", verdict.folder}});
    else
        events.emit("folder-dropped", {{"problem", dropProblemName(verdict.kind)}});
}

}  // namespace tessel
