#include "tests/e2e/test_service.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/events.h"
#include "app/shell/desktop.h"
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
