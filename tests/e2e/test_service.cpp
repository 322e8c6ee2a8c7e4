#include "tests/e2e/test_service.h"

#include <gtk/gtk.h>
#include <sys/wait.h>
#include <webkit/webkit.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/desktop/dropped_items.h"
#include "app/events.h"
#include "app/shell/desktop.h"
#include "app/shell/folder_drop.h"
#include "app/shell/gobject_ptr.h"
#include "app/shell/main_thread.h"

namespace tessel::e2e {
namespace {

struct SnapshotRun {
    std::string path;
    std::promise<Error> done;
};

void onSnapshot(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SnapshotRun> run(static_cast<SnapshotRun*>(data));
    GErrorSlot error;
    GObjectPtr<GdkTexture> texture(
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
    if (!texture) {
        GErrorPtr failure = error.take();
        run->done.set_value(std::string("snapshot failed: ") + (failure ? failure->message : "?"));
        return;
    }
    if (!gdk_texture_save_to_png(texture.get(), run->path.c_str())) {
        run->done.set_value("cannot write " + run->path);
        return;
    }
    run->done.set_value(std::nullopt);
}

// Runs a command to its end (no shell, no standard input); the scenario
// reads its status and output.
nlohmann::json runCommand(const std::vector<std::string>& argv) {
    if (argv.empty()) return {{"status", -1}, {"stdout", ""}, {"stderr", "no command"}};
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint wait = 0;
    GErrorSlot error;
    if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                      &err, &wait, error.out())) {
        GErrorPtr failure = error.take();
        return {{"status", -1}, {"stdout", ""}, {"stderr", failure ? failure->message : "?"}};
    }
    nlohmann::json result{
        {"status", g_spawn_check_wait_status(wait, nullptr) ? 0 : WEXITSTATUS(wait)},
        {"stdout", out ? out : ""},
        {"stderr", err ? err : ""}};
    g_free(out);
    g_free(err);
    return result;
}

bool safeName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

}  // namespace

void registerTestService(ServiceRegistry& registry, TestServiceState& state) {
    registry.add("TesselTest", "Echo", [](nlohmann::json value) { return value; });
    registry.add("TesselTest", "Fail", [](std::string text) -> Error { return text; });
    registry.add("TesselTest", "Sleep", [](int64_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    });
    registry.add("TesselTest", "MainThreadFree", [] { return !onMainThread(); });
    registry.add("TesselTest", "EmitFromThread", [](std::string name, nlohmann::json datum) {
        std::thread emitter([&] { appEvents().emit(name, datum); });
        emitter.join();
        return true;
    });
    registry.add("TesselTest", "IsFullscreen", [] { return isFullscreen(); });
    registry.add("TesselTest", "ToggleFullscreen", [] { return toggleFullscreen(); });
    registry.add("TesselTest", "WindowSize", [&state] {
        return runOnMainThreadAndWait([&state] {
            GtkWidget* window = GTK_WIDGET(state.window.window);
            return std::vector<int64_t>{gtk_widget_get_width(window),
                                        gtk_widget_get_height(window)};
        });
    });
    // A drop as a file manager makes it (text/uri-list), handed to the
    // window's drop handling without an X drag.
    registry.add("TesselTest", "DropUriList", [](std::string uriList) {
        std::vector<std::string> uris = parseUriList(uriList);
        runOnMainThreadAndWait([&uris] { handleDroppedUris(uris, appEvents()); });
        return uris.size();
    });
    registry.add("TesselTest", "Command",
                 [](std::vector<std::string> argv) { return runCommand(argv); });
    registry.add("TesselTest", "ExpectWindowClose", [&state] {
        state.windowCloseExpected = true;
        return true;
    });
    registry.add("TesselTest", "ExternalUris", [&state] {
        std::lock_guard guard(state.lock);
        return state.externalUris;
    });
    registry.add("TesselTest", "Screenshot", [&state](std::string name) -> Result<std::string> {
        if (state.screenshotDir.empty())
            return Result<std::string>::fail("no --screenshot-dir given");
        if (!safeName(name))
            return Result<std::string>::fail("screenshot names use a-z, 0-9, - and _");
        auto* run = new SnapshotRun{state.screenshotDir + "/" + name + ".png", {}};
        std::string path = run->path;
        auto done = run->done.get_future();
        runOnMainThread([&state, run] {
            webkit_web_view_get_snapshot(state.window.view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                         WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, onSnapshot, run);
        });
        if (Error error = done.get()) return Result<std::string>::fail(*error);
        return Result<std::string>::ok(path);
    });
}

}  // namespace tessel::e2e
