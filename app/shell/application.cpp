#include "app/shell/application.h"

#include <glib-unix.h>

#include <csignal>
#include <memory>

#include "app/bridge/call_dispatcher.h"
#include "app/desktop/folder_drop.h"
#include "app/desktop/idle_inhibit.h"
#include "app/desktop/mpris_service.h"
#include "app/desktop/playback_state.h"
#include "app/shell/freed_memory.h"
#include "app/shell/interface_files.h"
#include "app/shell/main_thread.h"
#include "app/shell/page_answer_watch.h"
#include "app/shell/web_call_bridge.h"
#include "app/shell/web_event_sink.h"
#include "app/shell/web_process_watch.h"
#include "app/shell/window_facilities.h"
#include "core/gobject_ptr.h"
#include "core/log.h"

namespace tessel {
namespace {

constexpr const char* kApplicationId = "io.brindlework.tesselview";
constexpr const char* kDescription = "一款 TESSEL 本地视频播放器";

// Everything the running application holds. It lives until the process
// ends: calls still running keep their workers, and nothing waits for them.
struct Shell {
    explicit Shell(ApplicationOptions chosen) : options(std::move(chosen)) {}

    ApplicationOptions options;
    ServiceRegistry registry;
    CallDispatcher dispatcher{registry};
    WebEventSink events;
    WebCallBridge* bridge = nullptr;
    GtkWindow* window = nullptr;  // the main window while it is open
    // What the desktop sees while the window is open (main thread only).
    std::unique_ptr<MprisService> mediaControls;
    std::unique_ptr<IdleInhibit> idleInhibit;
};

gboolean quitOnSignal(gpointer application) {
    g_application_quit(G_APPLICATION(application));
    return G_SOURCE_CONTINUE;
}

// The session bus, or none with the reason in `problem`. The connection is
// kept for the process: GApplication and the media controls share it.
GDBusConnection* sessionBus(std::string& problem) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus) return bus;
    problem = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    for (char& c : problem)
        if (c == '\n') c = ' ';
    return nullptr;
}

// Whether a process of ours already holds the application id on the bus.
bool applicationRunning(GDBusConnection* bus) {
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kApplicationId), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!answer) return false;
    gboolean owned = FALSE;
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
    return owned;
}

// How long a later launch waits for the running process to answer. GLib
// would wait 25 s, then fail with no word of why.
constexpr int kAnswerTimeoutMs = 5000;

// The process that holds the application id, or 0 when the bus cannot tell.
guint32 runningProcessId(GDBusConnection* bus) {
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", kApplicationId), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kAnswerTimeoutMs, nullptr, nullptr);
    if (!answer) return 0;
    guint32 pid = 0;
    g_variant_get(answer, "(u)", &pid);
    g_variant_unref(answer);
    return pid;
}

// A later launch asks the running process something its main loop answers
// (the list of its actions, as GApplication itself does when it registers).
// One that does not answer in time (stopped, or its loop stuck) cannot
// raise its window, and a second window beside it would share its library
// and port: the launch ends with a line that says which process to end.
void endUnlessRunningAnswers(GDBusConnection* bus) {
    GError* error = nullptr;
    GCharPtr path(g_strconcat("/", kApplicationId, nullptr));
    for (char* c = path.get(); *c; ++c)
        if (*c == '.') *c = '/';
    GVariant* answer = g_dbus_connection_call_sync(
        bus, kApplicationId, path.get(), "org.gtk.Actions", "DescribeAll", nullptr, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerTimeoutMs, nullptr, &error);
    if (answer) {
        g_variant_unref(answer);
        return;
    }
    const bool silent = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    g_error_free(error);
    // Any other failure (it has just ended, say) is the registration's to meet.
    if (!silent) return;
    const guint32 pid = runningProcessId(bus);
    fatal("tesselview is already running" +
          (pid ? " (process " + std::to_string(pid) + ")" : std::string()) +
          " but does not answer within " + std::to_string(kAnswerTimeoutMs / 1000) + " s: end it" +
          (pid ? " (kill " + std::to_string(pid) + ")" : std::string()) +
          " or wait for it, then launch again");
}

// The desktop stops seeing the player once the window goes (or the
// application quits on a signal): media controls gone, inhibit released.
void leaveDesktop(Shell* shell) {
    shell->idleInhibit.reset();
    shell->mediaControls.reset();
    shell->window = nullptr;
}

void onWindowDestroyed(GtkWidget*, gpointer data) { leaveDesktop(static_cast<Shell*>(data)); }

void onShutdown(GApplication*, gpointer data) { leaveDesktop(static_cast<Shell*>(data)); }

void onStartup(GApplication* application, gpointer) {
    setWindowApplication(GTK_APPLICATION(application));
}

void joinDesktop(Shell* shell, GtkApplication* application, const MainWindow& window) {
    shell->window = window.window;
    g_signal_connect(window.window, "destroy", G_CALLBACK(onWindowDestroyed), shell);
    acceptFolderDrops(window.window, shell->events);
    shell->idleInhibit = std::make_unique<IdleInhibit>(application, window.window);
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application)))
        shell->mediaControls = std::make_unique<MprisService>(bus, window.window, shell->events,
                                                              shell->options.clipFolder);
}

// A later launch (forwarded by the session bus) raises the one window.
void onActivate(GApplication* application, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->window) {
        gtk_window_present(shell->window);
        return;
    }
    if (shell->bridge) return;  // the window has been closed; the application is ending
    MainWindow window = createMainWindow(GTK_APPLICATION(application), shell->options.openExternal);
    shell->events.attach(window.view);
    shell->bridge =
        new WebCallBridge(window.view, shell->dispatcher,
                          [shell](const std::string& name) { shell->events.subscribed(name); });
    joinDesktop(shell, GTK_APPLICATION(application), window);
    reloadWhenWebProcessEnds(window.view);
    replaceWhenPageHangs(window.window, window.view);
    returnFreedMemoryAfterFirstScreen(window.view);
    if (shell->options.onWindowCreated) shell->options.onWindowCreated(window);
    // The web process starts with the load: let it start while the window
    // is being shown rather than after.
    loadStartPage(window);
    gtk_window_present(window.window);
}

void applyPlaybackReport(Shell* shell, const PlaybackState& state) {
    if (shell->mediaControls) shell->mediaControls->update(state);
    if (shell->idleInhibit)
        shell->idleInhibit->keepAwake(keepsScreenAwake(state), state.inhibitReason);
}

// The page's reports arrive on workers in the order the page sends them (it
// waits for each answer before the next); the main thread applies them.
void registerMediaSession(Shell* shell) {
    shell->registry.add(
        "MediaSession", "ReportPlayback", [shell](const nlohmann::json& report) -> Error {
            Result<PlaybackState> state = parsePlaybackReport(report);
            if (state.error) return state.error;
            runOnMainThread(
                [shell, value = std::move(state.value)] { applyPlaybackReport(shell, value); });
            return std::nullopt;
        });
}

}  // namespace

int runApplication(ApplicationOptions options) {
    markMainThread();
    std::string busProblem;
    GDBusConnection* bus = options.unique ? sessionBus(busProblem) : nullptr;
    // A later launch only raises the running window: it reads no settings,
    // opens no library and takes no port.
    const bool anotherRuns = bus && applicationRunning(bus);
    if (anotherRuns) endUnlessRunningAnswers(bus);
    if (!anotherRuns && options.prepare) options.prepare();
    if (!interfaceFilesPresent()) fatal("the embedded interface files hold no index.html");
    if (!gtk_init_check()) {
        const char* display = g_getenv("DISPLAY");
        fatal(std::string("cannot open display: ") + (display ? display : ""));
    }
    if (options.unique && !bus)
        logLine("running without a session bus (" + busProblem +
                "): no single window per user and no desktop media controls");
    g_set_application_name("tesselview");

    auto* shell = new Shell(std::move(options));
    GtkApplication* application = gtk_application_new(
        kApplicationId, bus ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE);
    g_application_set_option_context_summary(G_APPLICATION(application), kDescription);
    g_signal_connect(application, "startup", G_CALLBACK(onStartup), shell);
    g_signal_connect(application, "activate", G_CALLBACK(onActivate), shell);
    g_signal_connect(application, "shutdown", G_CALLBACK(onShutdown), shell);

    // The program takes no command-line options of its own.
    char programName[] = "tesselview";
    char* argv[] = {programName, nullptr};
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(application), nullptr, &error))
        fatal(std::string("cannot register the application: ") + error->message);
    if (g_application_get_is_remote(G_APPLICATION(application))) {
        // Another process shows the window: it is asked to raise it.
        g_application_run(G_APPLICATION(application), 1, argv);
        return 0;
    }
    // The other one ended in the meantime: this process opens the window.
    if (anotherRuns && shell->options.prepare) shell->options.prepare();

    registerInterfaceScheme();
    if (shell->options.registerServices) shell->options.registerServices(shell->registry);
    registerMediaSession(shell);
    // Installed before the service starts: an event its tasks send before
    // the window exists is held for the page, not dropped.
    setAppEvents(&shell->events);
    if (shell->options.serviceStartup) shell->options.serviceStartup();
    g_unix_signal_add(SIGINT, quitOnSignal, application);
    g_unix_signal_add(SIGTERM, quitOnSignal, application);

    int status = g_application_run(G_APPLICATION(application), 1, argv);
    if (status != 0) fatal("the application failed to run (status " + std::to_string(status) + ")");
    return 0;
}

}  // namespace tessel
