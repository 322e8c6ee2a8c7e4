#include "app/shell/window_facilities.h"

#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "app/shell/main_thread.h"
#include "core/gobject_ptr.h"

namespace tessel {
namespace {

GtkApplication* application = nullptr;  // main thread only

// The active window, else the first window the application opened.
GtkWindow* currentWindow() {
    if (!application) return nullptr;
    if (GtkWindow* active = gtk_application_get_active_window(application)) return active;
    GList* windows = gtk_application_get_windows(application);
    // The list is most recently focused first; the first opened is last.
    GList* last = g_list_last(windows);
    return last ? GTK_WINDOW(last->data) : nullptr;
}

struct ChooserRun {
    std::promise<std::string> chosen;
};

void onChooserResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    std::unique_ptr<ChooserRun> run(static_cast<ChooserRun*>(data));
    std::string path;
    if (response == GTK_RESPONSE_ACCEPT) {
        GObjectPtr<GFile> folder(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)));
        if (folder) {
            GCharPtr text(g_file_get_path(folder.get()));
            if (text) path = text.get();
        }
    }
    run->chosen.set_value(path);
    g_object_unref(dialog);
}

// Main thread: shows the chooser; the answer arrives through the promise.
// Tied to the current window, it opens over it (the window manager centres a
// transient dialog on its parent) and keeps the window's input until closed.
void openChooser(ChooserRun* run) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "请选择视频目录", currentWindow(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
    g_signal_connect(chooser, "response", G_CALLBACK(onChooserResponse), run);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void setWindowApplication(GtkApplication* app) { application = app; }

std::string selectDirectory() {
    auto* run = new ChooserRun;
    auto answer = run->chosen.get_future();
    if (onMainThread()) {
        // Not reached from service calls (they run on workers); keeps the
        // window alive if it is, by turning the loop until the user answers.
        openChooser(run);
        while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            g_main_context_iteration(nullptr, TRUE);
        return answer.get();
    }
    runOnMainThread([run] { openChooser(run); });
    return answer.get();
}

bool toggleFullscreen() {
    return runOnMainThreadAndWait([] {
        GtkWindow* window = currentWindow();
        if (!window) return false;
        if (gtk_window_is_fullscreen(window)) {
            gtk_window_unfullscreen(window);
            return false;
        }
        gtk_window_fullscreen(window);
        return true;
    });
}

bool isFullscreen() {
    return runOnMainThreadAndWait([] {
        GtkWindow* window = currentWindow();
        return window && gtk_window_is_fullscreen(window);
    });
}

}  // namespace tessel
