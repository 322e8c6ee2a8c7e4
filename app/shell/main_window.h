#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace tessel {

// Opens an address outside our page (a link to a web site) in the user's
// default browser.
using ExternalOpener = std::function<void(const std::string& uri)>;
void openInDefaultBrowser(const std::string& uri);

struct MainWindow {
    GtkWindow* window = nullptr;    // owned by the application
    WebKitWebView* view = nullptr;  // child of the window
};

// Serves the embedded interface files under tessel://. Once per process,
// before the first view loads.
void registerInterfaceScheme();

// The main window: "tesselview", 1024x768, resizable, system frame, dark
// background until the page paints, zoom 1.0, no developer tools and no
// menu; Ctrl+Q closes it. The view shows only our page: links to web sites
// open in the default browser, any other navigation (a dropped file among
// them) is refused. The start page is not loaded yet.
MainWindow createMainWindow(GtkApplication* application, ExternalOpener openExternal);

void loadStartPage(const MainWindow& window);

}  // namespace tessel
