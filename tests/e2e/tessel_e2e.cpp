// The window test driver: runs the application's own start-up, window and
// call bridge with a given configuration home, waits for the page, then
// runs a scenario script in it and prints the scenario's result as JSON.
//
//   tessel-e2e --config-home DIR [--screenshot-dir DIR] [--timeout S] SCENARIO.js
//
// Exit status: 0 when the scenario returned, 1 when it threw (or the page
// failed to load), 2 when it timed out, 64 for a bad command line.
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/app_parts.h"
#include "app/shell/application.h"
#include "core/gobject_ptr.h"
#include "tests/e2e/test_service.h"

namespace {

struct Options {
    std::string configHome;
    std::string screenshotDir;
    unsigned timeoutSeconds = 60;
    std::string scenarioPath;
};

struct Run {
    Options options;
    std::string script;
    tessel::e2e::TestServiceState testState;
    WebKitWebView* view = nullptr;
    bool started = false;
    int generation = 0;  // scenario runs started: a reload starts another
    bool finished = false;
    int status = 1;  // the window closed before the scenario ended
};

std::string readFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ok = static_cast<bool>(in) || in.eof();
    return text.str();
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--config-home" || arg == "--screenshot-dir" || arg == "--timeout") {
            const char* v = value();
            if (!v) return false;
            if (arg == "--config-home") options.configHome = v;
            if (arg == "--screenshot-dir") options.screenshotDir = v;
            if (arg == "--timeout") options.timeoutSeconds = static_cast<unsigned>(std::atoi(v));
        } else if (options.scenarioPath.empty() && arg.rfind("--", 0) != 0) {
            options.scenarioPath = arg;
        } else {
            return false;
        }
    }
    return !options.configHome.empty() && !options.scenarioPath.empty() &&
           options.timeoutSeconds > 0;
}

void finish(Run* run, int status, const std::string& output, bool toStandardOutput) {
    if (run->finished) return;
    run->finished = true;
    run->status = status;
    (toStandardOutput ? std::cout : std::cerr) << output << std::endl;
    g_application_quit(g_application_get_default());
}

// One run of the scenario in the page.
struct ScenarioRun {
    Run* run;
    int generation;
};

void onScenarioDone(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ScenarioRun> scenario(static_cast<ScenarioRun*>(data));
    Run* run = scenario->run;
    tessel::GErrorSlot error;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, error.out());
    // A run cut short by a reload the scenario asked for or expects: the
    // next run ends it.
    if (scenario->generation != run->generation || (!value && run->testState.reloadExpected)) {
        if (value) g_object_unref(value);
        return;
    }
    if (!value) {
        tessel::GErrorPtr failure = error.take();
        finish(run, 1,
               std::string("scenario failed: ") + (failure ? failure->message : "unknown error"),
               false);
        return;
    }
    tessel::GObjectPtr<JSCValue> owned(value);
    std::string json = "null";
    if (!jsc_value_is_undefined(value)) {
        tessel::GCharPtr text(jsc_value_to_json(value, 0));
        if (text) json = text.get();
    }
    finish(run, 0, json, true);
}

void stopPanelRehearsalAtOnce(WebKitWebView* view) {
    static constexpr char kStopOnHandle[] =
        "Object.defineProperty(window, '__tesselPanelRehearsal', {"
        "  configurable: true,"
        "  set(handle) { handle.stop(); },"
        "});";
    WebKitUserScript* script =
        webkit_user_script_new(kStopOnHandle, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    webkit_user_script_unref(script);
}

// Runs the scenario once the page has loaded, and again, with `reloaded`
// true, after a reload it asked for (TesselTest.ReloadPage).
void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* run = static_cast<Run*>(data);
    if (event != WEBKIT_LOAD_FINISHED) return;
    if (run->started && !run->testState.reloadExpected.exchange(false)) return;
    const bool reloaded = run->started;
    run->started = true;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "reloaded", "i", reloaded ? 1 : 0);
    webkit_web_view_call_async_javascript_function(
        view, run->script.c_str(), static_cast<gssize>(run->script.size()),
        g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, onScenarioDone,
        new ScenarioRun{run, ++run->generation});
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    finish(static_cast<Run*>(data), 1,
           std::string("page failed to load: ") + uri + ": " + error->message, false);
    return FALSE;
}

gboolean onTimeout(gpointer data) {
    auto* run = static_cast<Run*>(data);
    finish(run, 2, "scenario timed out after " + std::to_string(run->options.timeoutSeconds) + " s",
           false);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    auto* run = new Run;  // lives until the process ends, like the shell
    if (!parseOptions(argc, argv, run->options)) {
        std::cerr << "usage: tessel-e2e --config-home DIR [--screenshot-dir DIR] [--timeout S] "
                     "SCENARIO.js"
                  << std::endl;
        return 64;
    }
    bool ok = false;
    std::string prelude = readFile(TESSEL_E2E_PRELUDE, ok);
    std::string scenario = ok ? readFile(run->options.scenarioPath, ok) : "";
    if (!ok) {
        std::cerr << "cannot read " << run->options.scenarioPath << " or the helpers" << std::endl;
        return 64;
    }
    run->script = prelude + "\n" + scenario;
    run->testState.screenshotDir = run->options.screenshotDir;
    g_setenv("XDG_CONFIG_HOME", run->options.configHome.c_str(), TRUE);

    auto* parts = new tessel::AppParts();  // lives until the process ends
    run->testState.parts = parts;
    tessel::ApplicationOptions app;
    app.unique = false;  // runs beside the program and beside other scenarios
    app.registerServices = [run, parts](tessel::ServiceRegistry& registry) {
        parts->registerServices(registry);
        tessel::e2e::registerTestService(registry, run->testState);
    };
    app.serviceStartup = [parts] { parts->start(); };
    app.clipFolder = [parts] { return parts->settings().videoPath(); };
    // A scenario may call up the engine's drawing without hardware
    // acceleration, under which pages were once left undrawn.
    const bool unaccelerated =
        scenario.find("\n// Draws without hardware acceleration\n") != std::string::npos;
    // Or it may need the engine as it is before anything but the first
    // screen was drawn: the page's rehearsal of the playlist panel is stopped
    // the moment the page hands out its handle, before it can start.
    const bool unrehearsed =
        scenario.find("\n// Without the panel's rehearsal\n") != std::string::npos;
    app.onWindowCreated = [run, unaccelerated, unrehearsed](const tessel::MainWindow& window) {
        run->testState.window = window;
        if (unaccelerated)
            webkit_settings_set_hardware_acceleration_policy(
                webkit_web_view_get_settings(window.view),
                WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        if (unrehearsed) stopPanelRehearsalAtOnce(window.view);
        g_signal_connect(window.view, "load-changed", G_CALLBACK(onLoadChanged), run);
        g_signal_connect(window.view, "load-failed", G_CALLBACK(onLoadFailed), run);
        g_timeout_add_seconds(run->options.timeoutSeconds, onTimeout, run);
    };
    app.openExternal = [run](const std::string& uri) { run->testState.recordExternal(uri); };
    tessel::runApplication(std::move(app));
    if (!run->finished && run->testState.windowCloseExpected) {
        std::cout << "\"the window closed\"" << std::endl;
        return 0;
    }
    return run->status;
}
