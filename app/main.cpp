#include "app/config.h"
#include "app/service/app_service.h"
#include "app/shell/desktop_app.h"
#include "store/library.h"

int main() {
    tessel::InitConfig();
    tessel::InitDB();
    tessel::DesktopAppOptions app;
    app.registerServices = [](tessel::ServiceRegistry& registry) {
        tessel::registerAppService(registry);
    };
    app.serviceStartup = tessel::ServiceStartup;
    return tessel::runDesktopApp(std::move(app));
}
