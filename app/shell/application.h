#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "app/bridge/service_registry.h"
#include "app/shell/main_window.h"

namespace tessel {

struct ApplicationOptions {
    // One process per user: with a session bus, a later launch raises the
    // running window and ends with status 0. The test driver runs beside
    // the program without it.
    bool unique = true;
    // Start-up work of the process that will open the window (settings,
    // library), run first; a later launch that only raises the running
    // window skips it.
    std::function<void()> prepare;
    // Makes the service operations callable; runs before the application.
    std::function<void(ServiceRegistry&)> registerServices;
    // The service's start hook, run once as the application starts running.
    std::function<void()> serviceStartup;
    // The clip folder of the moment, for the addresses of clip files that
    // the desktop's media controls show.
    std::function<std::string()> clipFolder;
    // Runs once the main window exists, before it loads the start page.
    std::function<void(const MainWindow&)> onWindowCreated;
    ExternalOpener openExternal = openInDefaultBrowser;
};

// Builds the application around the embedded interface and runs it until
// its last window closes, or SIGINT/SIGTERM quits it. Returns the exit
// status 0; a failure to run ends the program with a fatal log line.
// Beside the interface's own operations it serves "MediaSession", through
// which the page reports playback for the desktop's media controls and the
// idle inhibit.
int runApplication(ApplicationOptions options);

}  // namespace tessel
