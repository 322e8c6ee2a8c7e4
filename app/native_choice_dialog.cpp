/*
 * Shows one question in a GTK window and blocks until it is answered, running a main loop of its
 * own because the application's is not running yet. The signal handlers and the waiting function
 * share one Waiting record: a click writes the button's index there and stops the loop, and the
 * function then returns what the record holds.
 */
#include "app/native_choice_dialog.h"

#include <gtk/gtk.h>

#include "core/gobject_ptr.h"

namespace tessel {
namespace {

// The answer starts at -1 and only a click changes it, so closing the window needs to write
// nothing.
struct Waiting {
    GMainLoop* loop = nullptr;
    int answer = -1;
};

void onButton(GtkButton* button, gpointer data) {
    auto* waiting = static_cast<Waiting*>(data);
    waiting->answer = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "tessel-index"));
    g_main_loop_quit(waiting->loop);
}

gboolean onCloseRequest(GtkWindow*, gpointer data) {
    g_main_loop_quit(static_cast<Waiting*>(data)->loop);
    return FALSE;
}

}  // namespace

int askNativeChoice(const NativeChoice& choice) {
    // Runs before the application: GTK may not be set up yet.
    if (!gtk_init_check()) return -1;
    // The handlers get the address of this local, so it has to outlive the loop they run in.
    Waiting waiting;
    // A null context means the default one, where GTK delivers its events.
    waiting.loop = g_main_loop_new(nullptr, FALSE);

    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), choice.heading.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 520, -1);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    for (auto side : {&gtk_widget_set_margin_top, &gtk_widget_set_margin_bottom,
                      &gtk_widget_set_margin_start, &gtk_widget_set_margin_end})
        side(column, 20);

    GtkWidget* heading = gtk_label_new(nullptr);
    // Escaping keeps an ampersand or angle bracket in the heading from breaking the Pango markup;
    // the text below is a plain label and needs none.
    GCharPtr markup(g_markup_printf_escaped("<span size='large' weight='bold'>%s</span>",
                                            choice.heading.c_str()));
    gtk_label_set_markup(GTK_LABEL(heading), markup.get());
    gtk_label_set_xalign(GTK_LABEL(heading), 0);
    gtk_box_append(GTK_BOX(column), heading);

    GtkWidget* text = gtk_label_new(choice.text.c_str());
    gtk_label_set_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    gtk_box_append(GTK_BOX(column), text);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    gtk_widget_set_margin_top(buttons, 8);
    GtkWidget* first = nullptr;
    for (size_t i = 0; i < choice.buttons.size(); ++i) {
        GtkWidget* button = gtk_button_new_with_label(choice.buttons[i].c_str());
        // The index is packed into the pointer itself, so nothing has to be freed; index 0 is
        // stored as null and reads back as 0.
        g_object_set_data(G_OBJECT(button), "tessel-index", GINT_TO_POINTER(static_cast<int>(i)));
        g_signal_connect(button, "clicked", G_CALLBACK(onButton), &waiting);
        if (i == 0) {
            gtk_widget_add_css_class(button, "suggested-action");
            first = button;
        }
        gtk_box_append(GTK_BOX(buttons), button);
    }
    gtk_box_append(GTK_BOX(column), buttons);
    gtk_window_set_child(GTK_WINDOW(window), column);
    // Enter presses the default widget, so the first button should be the choice wanted from a
    // hasty user.
    if (first) gtk_window_set_default_widget(GTK_WINDOW(window), first);
    g_signal_connect(window, "close-request", G_CALLBACK(onCloseRequest), &waiting);

    gtk_window_present(GTK_WINDOW(window));
    if (first) gtk_widget_grab_focus(first);
    g_main_loop_run(waiting.loop);
    gtk_window_destroy(GTK_WINDOW(window));
    // Handles the events still pending, without blocking, as no loop runs here any more to do it.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_loop_unref(waiting.loop);
    return waiting.answer;
}

}  // namespace tessel
