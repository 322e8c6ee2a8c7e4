// The process-wide service: binds the operations to the settings, the
// library, the shell and the real background tasks.
#include "app/service/app_service.h"
#include "media/scanner.h"
#include "media/video_server.h"

namespace tessel {

namespace {

AppService& appService() {
    static AppService service(
        appConfig(), appLibrary(), shellDesktop(),
        ServiceTasks{&startVideoServer, [] { ::tessel::scanNewVideos(); },
                     [](int64_t videoId, const std::string& filePath, const std::string& size) {
                         return appClipPictures().request(videoId, filePath, size);
                     }});
    return service;
}

}  // namespace

void registerAppService(ServiceRegistry& registry) { registerAppService(registry, appService()); }

void ServiceStartup() {
    startVideoServer();
    appService().scanNewVideos();
}

}  // namespace tessel
