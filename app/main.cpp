#include "app/app_parts.h"
#include "app/shell/application.h"
#include "app/shell/window_memory.h"
#include "core/data_dir.h"

int main() {
    tessel::settleCacheHome();
    // Built only by the process that opens the window (a later launch just
    // raises that window), and kept until the process ends.
    tessel::AppParts* parts = nullptr;
    tessel::ApplicationOptions app;
    app.prepare = [&parts] { parts = new tessel::AppParts(); };
    app.registerServices = [&parts](tessel::ServiceRegistry& registry) {
        parts->registerServices(registry);
    };
    app.serviceStartup = [&parts] { parts->start(); };
    app.clipFolder = [&parts] { return parts->settings().videoPath(); };
    app.onWindowCreated = [&parts](const tessel::MainWindow& window) {
        tessel::rememberWindowPlacement(window.window, parts->settings());
    };
    const int status = tessel::runApplication(std::move(app));
    // The window has closed: no more clip pictures are made.
    if (parts) parts->stop();
    return status;
}
