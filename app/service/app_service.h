#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/bridge/service_registry.h"
#include "app/service/desktop.h"
#include "app/service/records.h"
#include "core/config.h"
#include "core/error.h"
#include "media/clip_pictures.h"
#include "store/library.h"
#include "store/videos.h"

namespace tessel {

// The service name the interface calls the operations by.
inline constexpr const char* kAppServiceName = "AppService";

// The interface languages, default first.
inline constexpr const char* kSupportedLanguages[] = {"zh-CN", "zh-TW", "en", "ja", "ko"};

// The background tasks the settings operations start; each returns at once.
struct ServiceTasks {
    std::function<void()> startVideoServer;
    std::function<void()> scanNewVideos;
    // Answers from the picture cache at once; a missing picture is made in
    // the background and announced by an event.
    std::function<Result<ClipPicture>(int64_t videoId, const std::string& filePath,
                                      const std::string& size)>
        requestPicture = {};
};

// The back end's face towards the interface. Holds no state of its own;
// every call may run on any worker thread at the same time as others.
class AppService {
  public:
    AppService(Config& config, Library& library, Desktop& desktop, ServiceTasks tasks);

    std::string CheckLanguage();
    Error SetLanguage(const std::string& language);
    int64_t CheckServerPort();
    Error SetServerPort(int64_t port);
    std::string CheckVideoPath();
    Error SaveAppVideoPath(const std::string& path);
    std::string SelectDirectory();
    bool ToggleFullscreen();

    Result<OptionalList<Video>> GetVideoList();
    Result<OptionalList<Video>> GetFilteredVideos(const std::vector<CategoryTagFilter>& filters,
                                                  int64_t minRating);
    Error UpdateVideoOrientation(int64_t videoId, int64_t vertical);
    Error UpdateVideoQuality(int64_t videoId, int64_t score);

    Result<OptionalList<Category>> GetCategories();
    Error AddCategory(const std::string& name);
    Error RenameCategory(int64_t categoryId, const std::string& newName);
    Error DeleteCategory(int64_t categoryId);
    Error AddTagToCategory(int64_t categoryId, const std::string& tagName);
    Error DeleteTagFromCategory(int64_t categoryId, int64_t tagId);
    Result<OptionalList<Tag>> GetVideoTags(int64_t videoId);
    Error AddTagToVideo(int64_t videoId, int64_t tagId);
    Error DeleteTagFromVideo(int64_t videoId, int64_t tagId);

    // The playlist's view, kept in the settings file under a key of its own.
    std::string CheckPlaylistView();
    Error SetPlaylistView(const std::string& view);
    // A clip's picture and length; size is "normal" (128 px) or "large" (256 px).
    Result<ClipPicture> GetVideoPicture(int64_t videoId, const std::string& size);

    // Not callable from the interface: starts one background scan.
    void scanNewVideos();

  private:
    ClipUrlBuilder urlBuilder() const;

    Config& config_;
    Library& library_;
    Desktop& desktop_;
    ServiceTasks tasks_;
};

// Makes the operations of `service` callable under "AppService".
void registerAppService(ServiceRegistry& registry, AppService& service);

}  // namespace tessel
