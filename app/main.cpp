#include "app/service/app_service.h"
#include "app/shell/desktop_app.h"
#include "core/config.h"
#include "media/clip_pictures.h"
#include "store/library.h"

int main() {
    tessel::DesktopAppOptions app;
    // Only the process that opens the window reads the settings and opens
    // the library; a later launch just raises that window.
    app.prepare = [] {
        tessel::InitConfig();
        tessel::InitDB();
    };
    app.registerServices = [](tessel::ServiceRegistry& registry) {
        tessel::registerAppService(registry);
    };
    app.serviceStartup = tessel::ServiceStartup;
    const int status = tessel::runDesktopApp(std::move(app));
    // The window has closed: no more clip pictures are made.
    tessel::stopClipPictures();
    return status;
}
