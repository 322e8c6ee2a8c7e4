/*
 * Sets up a GTK application around the embedded interface and runs its main loop. runDesktopApp
 * checks the interface files and the display, registers the scheme and the services, then hands
 * control to GLib. The startup signal runs the service's start hook; the first activation builds
 * the window and connects events and calls to its view. Both handlers share one Shell, passed as
 * their data pointer and never deleted.
 */
#include "app/shell/desktop_app.h"

#include <glib-unix.h>

#include <csignal>

#include "app/bridge/call_dispatcher.h"
#include "app/log.h"
#include "app/shell/interface_files.h"
#include "app/shell/main_thread.h"
#include "app/shell/web_call_bridge.h"
#include "app/shell/web_event_sink.h"

namespace tessel {
namespace {

constexpr const char* kApplicationId = "io.brindlework.tesselview";
constexpr const char* kDescription = "一款 TESSEL 本地视频播放器";

// Everything the running application holds. It lives until the process
// ends: calls still running keep their workers, and nothing waits for them.
struct Shell {
    explicit Shell(DesktopAppOptions chosen) : options(std::move(chosen)) {}

    DesktopAppOptions options;
    ServiceRegistry registry;
    // Built from registry, which therefore has to be declared above it.
    CallDispatcher dispatcher{registry};
    WebEventSink events;
    WebCallBridge* bridge = nullptr;
    bool windowCreated = false;
};

gboolean quitOnSignal(gpointer application) {
    g_application_quit(G_APPLICATION(application));
    // Keeps the signal source installed, so a repeated signal is handled here too.
    return G_SOURCE_CONTINUE;
}

void onStartup(GApplication* application, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    setDesktopApplication(GTK_APPLICATION(application));
    // GLib emits startup before the first activate, so this hook runs before the window and its
    // bridge exist.
    if (shell->options.serviceStartup) shell->options.serviceStartup();
}

void onActivate(GApplication* application, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->windowCreated) return;  // one main window per process
    shell->windowCreated = true;
    MainWindow window = createMainWindow(GTK_APPLICATION(application), shell->options.openExternal);
    shell->events.attach(window.view);
    setAppEvents(&shell->events);
    shell->bridge = new WebCallBridge(window.view, shell->dispatcher);
    if (shell->options.onWindowCreated) shell->options.onWindowCreated(window);
    gtk_window_present(window.window);
    // Comes last so that the event sink, the bridge and the onWindowCreated hook are in place
    // before the page can make its first call.
    loadStartPage(window);
}

}  // namespace

int runDesktopApp(DesktopAppOptions options) {
    markMainThread();
    if (!interfaceFilesPresent()) fatal("the embedded interface files hold no index.html");
    // gtk_init_check() returns false where gtk_init() would end the program itself, which leaves
    // room for a log line that names the display. DISPLAY may be unset, and a null pointer must
    // not reach std::string.
    if (!gtk_init_check()) {
        const char* display = g_getenv("DISPLAY");
        fatal(std::string("cannot open display: ") + (display ? display : ""));
    }
    g_set_application_name("tesselview");
    registerInterfaceScheme();

    auto* shell = new Shell(std::move(options));
    // Non-unique: each launch is a process with its own window, and GLib forwards no activation to
    // one already running.
    GtkApplication* application = gtk_application_new(kApplicationId, G_APPLICATION_NON_UNIQUE);
    g_application_set_option_context_summary(G_APPLICATION(application), kDescription);
    // Done before the main loop starts, so the operations are registered before a page exists to
    // call them.
    if (shell->options.registerServices) shell->options.registerServices(shell->registry);
    g_signal_connect(application, "startup", G_CALLBACK(onStartup), shell);
    g_signal_connect(application, "activate", G_CALLBACK(onActivate), shell);
    g_unix_signal_add(SIGINT, quitOnSignal, application);
    g_unix_signal_add(SIGTERM, quitOnSignal, application);

    // The program takes no command-line options of its own.
    char programName[] = "tesselview";
    char* argv[] = {programName, nullptr};
    int status = g_application_run(G_APPLICATION(application), 1, argv);
    if (status != 0) fatal("the application failed to run (status " + std::to_string(status) + ")");
    return 0;
}

}  // namespace tessel
