#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/bridge/service_registry.h"
#include "app/service/clip_list_query.h"
#include "app/service/duplicate_searches.h"
#include "app/service/window_facilities.h"
#include "app/service/record_json.h"
#include "core/config.h"
#include "core/error.h"
#include "core/remembered_settings.h"
#include "core/playlist_sort.h"
#include "core/resume_setting.h"
#include "media/pictures/clip_pictures.h"
#include "media/pictures/clip_previews.h"
#include "store/clip_sort_facts.h"
#include "store/library.h"
#include "store/play_history.h"
#include "store/saved_views.h"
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
    // The same for a clip's preview sheet.
    std::function<ClipPreviewSheet(int64_t videoId, const std::string& filePath)>
        requestPreviews = {};
    // The background search for clips whose files hold the same bytes.
    DuplicateSearches* duplicateSearches = nullptr;
    // Told before a change of many clips at once, with their number, and
    // waited for: a copy of the library may be taken first.
    std::function<void(size_t clipCount)> beforeChangeOfClips = {};
};

// The operations the interface calls under "AppService", one row each:
// name, result and parameters. AppService declares one member function per
// row and registerAppService() makes each callable by its name, so adding
// an operation is one row here and its function in app_service.cpp.
// Results are sent as the registry writes their type: Error as null or the
// error, Result<T> as T or the error, a ClipListQuery as its rows, written
// and sent in pieces while they are read.
#define TESSEL_APP_SERVICE_OPERATIONS(OPERATION)                                         \
    OPERATION(CheckLanguage, std::string, ())                                            \
    OPERATION(SetLanguage, Error, (const std::string& language))                         \
    OPERATION(CheckServerPort, int64_t, ())                                              \
    OPERATION(SetServerPort, Error, (int64_t port))                                      \
    OPERATION(CheckVideoPath, std::string, ())                                           \
    OPERATION(SaveAppVideoPath, Error, (const std::string& path))                        \
    OPERATION(SelectDirectory, std::string, ())                                          \
    OPERATION(ToggleFullscreen, bool, ())                                                \
    OPERATION(GetVideoList, ClipListQuery, ())                                           \
    OPERATION(GetFilteredVideos, ClipListQuery,                                          \
              (const std::vector<CategoryTagFilter>& filters, int64_t minRating))        \
    OPERATION(UpdateVideoOrientation, Error, (int64_t videoId, int64_t vertical))        \
    OPERATION(UpdateVideoQuality, Error, (int64_t videoId, int64_t score))               \
    OPERATION(GetCategories, Result<OptionalList<Category>>, ())                         \
    OPERATION(AddCategory, Error, (const std::string& name))                             \
    OPERATION(RenameCategory, Error, (int64_t categoryId, const std::string& newName))   \
    OPERATION(DeleteCategory, Error, (int64_t categoryId))                               \
    OPERATION(AddTagToCategory, Error, (int64_t categoryId, const std::string& tagName)) \
    OPERATION(DeleteTagFromCategory, Error, (int64_t categoryId, int64_t tagId))         \
    OPERATION(GetVideoTags, Result<OptionalList<Tag>>, (int64_t videoId))                \
    OPERATION(AddTagToVideo, Error, (int64_t videoId, int64_t tagId))                    \
    OPERATION(DeleteTagFromVideo, Error, (int64_t videoId, int64_t tagId))               \
    OPERATION(RateVideos, Result<std::vector<ClipValue>>,                                \
              (const std::vector<int64_t>& videoIds, int64_t score))                     \
    OPERATION(SetVideosPortrait, Result<std::vector<ClipValue>>,                         \
              (const std::vector<int64_t>& videoIds, int64_t vertical))                  \
    OPERATION(RestoreVideoRatings, Result<std::vector<int64_t>>,                         \
              (const std::vector<int64_t>& videoIds, const std::vector<int64_t>& scores))  \
    OPERATION(RestoreVideoPortraits, Result<std::vector<int64_t>>,                       \
              (const std::vector<int64_t>& videoIds, const std::vector<int64_t>& values))  \
    OPERATION(AddTagToVideos, Result<std::vector<int64_t>>,                              \
              (const std::vector<int64_t>& videoIds, int64_t tagId))                     \
    OPERATION(RemoveTagFromVideos, Result<std::vector<int64_t>>,                         \
              (const std::vector<int64_t>& videoIds, int64_t tagId))                     \
    OPERATION(MoveVideosToTrash, Result<std::vector<int64_t>>,                           \
              (const std::vector<int64_t>& videoIds))                                    \
    OPERATION(RestoreVideosFromTrash, Result<std::string>,                               \
              (const std::vector<int64_t>& videoIds))                                    \
    OPERATION(CheckPlaylistView, std::string, ())                                        \
    OPERATION(SetPlaylistView, Error, (const std::string& view))                         \
    OPERATION(GetVideoPicture, Result<ClipPicture>, (int64_t videoId, const std::string& size)) \
    OPERATION(GetVideoPreviews, Result<ClipPreviewSheet>, (int64_t videoId))             \
    OPERATION(GetPlayerVolume, PlayerVolume, ())                                         \
    OPERATION(SavePlayerVolume, Error, (int64_t volume, bool muted))                     \
    OPERATION(GetAppVersion, std::string, ())                                            \
    OPERATION(GetPlaylistSort, PlaylistSort, ())                                         \
    OPERATION(SavePlaylistSort, Error, (const std::string& key, bool descending, int64_t seed)) \
    OPERATION(GetFilteredVideosByPlays, ClipListQuery,                                   \
              (const std::vector<CategoryTagFilter>& filters, int64_t minRating,         \
               const std::string& played))                                               \
    OPERATION(GetPlayPosition, Result<PlayPosition>, (int64_t videoId))                  \
    OPERATION(SavePlayPosition, Error, (int64_t videoId, int64_t position, int64_t length)) \
    OPERATION(CountPlay, Error, (int64_t videoId, int64_t secondsWatched))               \
    OPERATION(GetPlayMemory, Result<OptionalList<PlayMemory>>, ())                       \
    OPERATION(ClearPlayHistory, Error, ())                                               \
    OPERATION(CheckResumeClips, std::string, ())                                         \
    OPERATION(SetResumeClips, Error, (const std::string& choice))                        \
    OPERATION(GetSavedViews, Result<std::vector<SavedView>>, ())                         \
    OPERATION(SaveView, Result<SavedView>,                                               \
              (const std::string& name, const std::string& filterJson,                   \
               const std::string& search, const std::string& sortJson))                  \
    OPERATION(RenameView, Error, (int64_t viewId, const std::string& newName))           \
    OPERATION(DeleteView, Error, (int64_t viewId))                                       \
    OPERATION(ReorderViews, Error, (const std::vector<int64_t>& viewIds))                \
    OPERATION(FindDuplicateVideos, Result<DuplicateFindings>, ())                        \
    OPERATION(GetDuplicateVideos, Result<DuplicateFindings>, ())                         \
    OPERATION(MergeVideoTags, Result<std::vector<int64_t>>,                              \
              (int64_t keptId, const std::vector<int64_t>& videoIds))                    \
    OPERATION(RemoveTagsFromVideo, Error,                                                \
              (int64_t videoId, const std::vector<int64_t>& tagIds))                     \
    OPERATION(GetClipFacts, Result<ClipSortFacts>, ())                                   \
    OPERATION(GetVideosMatching, ClipListQuery, (const ClipFilter& filter))

// The back end's face towards the interface. Holds no state of its own;
// every call may run on any worker thread at the same time as others.
class AppService {
  public:
    AppService(Config& config, Library& library, WindowFacilities& windows,
               ServiceTasks tasks);

#define TESSEL_DECLARE_OPERATION(name, result, parameters) result name parameters;
    TESSEL_APP_SERVICE_OPERATIONS(TESSEL_DECLARE_OPERATION)
#undef TESSEL_DECLARE_OPERATION

    // Not callable from the interface: starts one background scan.
    void scanNewVideos();

  private:
    ClipUrlBuilder urlBuilder() const;
    Result<DuplicateFindings> duplicateFindings(const DuplicateSearches::Findings& findings);

    Config& config_;
    Library& library_;
    WindowFacilities& windows_;
    ServiceTasks tasks_;
};

// Makes the operations of `service` callable under "AppService".
void registerAppService(ServiceRegistry& registry, AppService& service);

}  // namespace tessel
