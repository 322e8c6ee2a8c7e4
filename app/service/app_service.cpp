#include "app/service/app_service.h"

#include <algorithm>
#include <iterator>

#include "app/service/clip_trash_moves.h"
#include "app/service/saved_view_texts.h"
#include "media/clip_url.h"
#include "store/bulk_edits.h"
#include "store/categories.h"
#include "store/duplicate_clips.h"
#include "store/videos.h"

namespace tessel {

AppService::AppService(Config& config, Library& library, WindowFacilities& windows,
                       ServiceTasks tasks)
    : config_(config), library_(library), windows_(windows), tasks_(std::move(tasks)) {}

std::string AppService::CheckLanguage() {
    std::string language = config_.language();
    return language.empty() ? kDefaultLanguage : language;
}

Error AppService::SetLanguage(const std::string& language) {
    const bool supported =
        std::any_of(std::begin(kSupportedLanguages), std::end(kSupportedLanguages),
                    [&](const char* code) { return language == code; });
    if (!supported) return "unsupported language: " + language;
    return config_.saveLanguage(language);
}

int64_t AppService::CheckServerPort() { return config_.effectivePort(); }

Error AppService::SetServerPort(int64_t port) {
    if (port < 1 || port > 65535) return "invalid port: must be between 1 and 65535";
    if (Error error = config_.saveServerPort(port)) return error;
    if (tasks_.startVideoServer) tasks_.startVideoServer();
    return std::nullopt;
}

std::string AppService::CheckVideoPath() { return config_.videoPath(); }

Error AppService::SaveAppVideoPath(const std::string& path) {
    if (Error error = config_.saveVideoPath(path)) return error;
    scanNewVideos();
    return std::nullopt;
}

std::string AppService::SelectDirectory() { return windows_.selectDirectory(); }

bool AppService::ToggleFullscreen() { return windows_.toggleFullscreen(); }

ClipUrlBuilder AppService::urlBuilder() const {
    // The port of the moment, once per list.
    return clipUrlBuilder(config_.effectivePort());
}

ClipListQuery AppService::GetVideoList() {
    return ClipListQuery{&library_, filteredVideosQuery({}, 0), urlBuilder()};
}

ClipListQuery AppService::GetFilteredVideos(const std::vector<CategoryTagFilter>& filters,
                                            int64_t minRating) {
    return ClipListQuery{&library_, filteredVideosQuery(filters, minRating), urlBuilder()};
}

Error AppService::UpdateVideoOrientation(int64_t videoId, int64_t vertical) {
    return updateVideoOrientation(library_, videoId, vertical);
}

Error AppService::UpdateVideoQuality(int64_t videoId, int64_t score) {
    return updateVideoQuality(library_, videoId, score);
}

Result<OptionalList<Category>> AppService::GetCategories() { return getCategories(library_); }

Error AppService::AddCategory(const std::string& name) { return addCategory(library_, name); }

Error AppService::RenameCategory(int64_t categoryId, const std::string& newName) {
    return renameCategory(library_, categoryId, newName);
}

Error AppService::DeleteCategory(int64_t categoryId) {
    return deleteCategory(library_, categoryId);
}

Error AppService::AddTagToCategory(int64_t categoryId, const std::string& tagName) {
    return addTagToCategory(library_, categoryId, tagName);
}

Error AppService::DeleteTagFromCategory(int64_t categoryId, int64_t tagId) {
    return deleteTagFromCategory(library_, categoryId, tagId);
}

Result<OptionalList<Tag>> AppService::GetVideoTags(int64_t videoId) {
    return getVideoTags(library_, videoId);
}

Error AppService::AddTagToVideo(int64_t videoId, int64_t tagId) {
    return addTagToVideo(library_, videoId, tagId);
}

Error AppService::DeleteTagFromVideo(int64_t videoId, int64_t tagId) {
    return deleteTagFromVideo(library_, videoId, tagId);
}

// Changes to many clips at once; each answers what undoes it.
Result<std::vector<ClipValue>> AppService::RateVideos(const std::vector<int64_t>& videoIds,
                                                      int64_t score) {
    if (tasks_.beforeChangeOfClips) tasks_.beforeChangeOfClips(videoIds.size());
    return rateVideos(library_, videoIds, score);
}

Result<std::vector<ClipValue>> AppService::SetVideosPortrait(const std::vector<int64_t>& videoIds,
                                                             int64_t vertical) {
    if (tasks_.beforeChangeOfClips) tasks_.beforeChangeOfClips(videoIds.size());
    return setVideosPortrait(library_, videoIds, vertical);
}

namespace {

// Pairs ids with their values; both lists must be as long.
Result<std::vector<ClipValue>> pairValues(const std::vector<int64_t>& videoIds,
                                          const std::vector<int64_t>& values) {
    if (videoIds.size() != values.size())
        return Result<std::vector<ClipValue>>::fail("every clip needs one value");
    std::vector<ClipValue> paired;
    for (size_t i = 0; i < videoIds.size(); ++i) paired.push_back(ClipValue{videoIds[i], values[i]});
    return Result<std::vector<ClipValue>>::ok(std::move(paired));
}

}  // namespace

Result<std::vector<int64_t>> AppService::RestoreVideoRatings(const std::vector<int64_t>& videoIds,
                                                             const std::vector<int64_t>& scores) {
    auto ratings = pairValues(videoIds, scores);
    if (!ratings) return Result<std::vector<int64_t>>::fail(*ratings.error);
    return restoreVideoRatings(library_, ratings.value);
}

Result<std::vector<int64_t>> AppService::RestoreVideoPortraits(const std::vector<int64_t>& videoIds,
                                                               const std::vector<int64_t>& values) {
    auto portraits = pairValues(videoIds, values);
    if (!portraits) return Result<std::vector<int64_t>>::fail(*portraits.error);
    return restoreVideoPortraits(library_, portraits.value);
}

Result<std::vector<int64_t>> AppService::AddTagToVideos(const std::vector<int64_t>& videoIds,
                                                        int64_t tagId) {
    if (tasks_.beforeChangeOfClips) tasks_.beforeChangeOfClips(videoIds.size());
    return addTagToVideos(library_, videoIds, tagId);
}

Result<std::vector<int64_t>> AppService::RemoveTagFromVideos(const std::vector<int64_t>& videoIds,
                                                             int64_t tagId) {
    if (tasks_.beforeChangeOfClips) tasks_.beforeChangeOfClips(videoIds.size());
    return removeTagFromVideos(library_, videoIds, tagId);
}

// Files go to the desktop's Trash, never straight to deletion.
Result<std::vector<int64_t>> AppService::MoveVideosToTrash(const std::vector<int64_t>& videoIds) {
    if (tasks_.beforeChangeOfClips) tasks_.beforeChangeOfClips(videoIds.size());
    return moveClipsToTrash(library_, config_.videoPath(), videoIds);
}

Result<std::string> AppService::RestoreVideosFromTrash(const std::vector<int64_t>& videoIds) {
    return restoreClipsFromTrash(library_, config_.videoPath(), videoIds);
}

// The playlist's view, kept in the settings file under a key of its own.
std::string AppService::CheckPlaylistView() { return config_.playlistView(); }

Error AppService::SetPlaylistView(const std::string& view) {
    if (view != kTitlesView && view != kPicturesView) return "unsupported playlist view: " + view;
    return config_.savePlaylistView(view);
}

// A clip's picture and length; size is "normal" (128 px) or "large" (256 px).
Result<ClipPicture> AppService::GetVideoPicture(int64_t videoId, const std::string& size) {
    if (!tasks_.requestPicture) return Result<ClipPicture>::fail("clip pictures are not available");
    auto filePath = getVideoFilePath(library_, videoId);
    if (filePath.error) return Result<ClipPicture>::fail(*filePath.error);
    // An unknown clip has no picture; the size is checked all the same.
    return tasks_.requestPicture(videoId, filePath.value.value_or(""), size);
}

// A clip's preview sheet: its pictures over the progress bar and in the
// pictures view.
Result<ClipPreviewSheet> AppService::GetVideoPreviews(int64_t videoId) {
    if (!tasks_.requestPreviews) {
        return Result<ClipPreviewSheet>::fail("clip previews are not available");
    }
    auto filePath = getVideoFilePath(library_, videoId);
    if (filePath.error) return Result<ClipPreviewSheet>::fail(*filePath.error);
    // An unknown clip has no sheet.
    return Result<ClipPreviewSheet>::ok(tasks_.requestPreviews(videoId, filePath.value.value_or("")));
}

// The player's volume in percent and its mute, as the page left them.
PlayerVolume AppService::GetPlayerVolume() { return readPlayerVolume(config_); }

Error AppService::SavePlayerVolume(int64_t volume, bool muted) {
    return savePlayerVolume(config_, PlayerVolume{volume, muted});
}

std::string AppService::GetAppVersion() { return TESSEL_VERSION; }

// The play list's order as the page last chose it.
PlaylistSort AppService::GetPlaylistSort() { return readPlaylistSort(config_); }

Error AppService::SavePlaylistSort(const std::string& key, bool descending, int64_t seed) {
    return savePlaylistSort(config_, PlaylistSort{key, descending, seed});
}

// The filter with a term on whether clips were played: "not_played" or
// "played"; any other value adds no term.
ClipListQuery AppService::GetFilteredVideosByPlays(const std::vector<CategoryTagFilter>& filters,
                                                   int64_t minRating, const std::string& played) {
    PlayedTerm term = PlayedTerm::Any;
    if (played == "not_played") term = PlayedTerm::NotPlayedYet;
    if (played == "played") term = PlayedTerm::Played;
    return ClipListQuery{&library_, filteredVideosQuery(filters, minRating, term), urlBuilder()};
}

// Where a clip was left, in whole seconds; the page decides whether to resume.
Result<PlayPosition> AppService::GetPlayPosition(int64_t videoId) {
    return getPlayPosition(library_, videoId);
}

Error AppService::SavePlayPosition(int64_t videoId, int64_t position, int64_t length) {
    return savePlayPosition(library_, videoId, position, length);
}

Error AppService::CountPlay(int64_t videoId, int64_t secondsWatched) {
    return countPlay(library_, videoId, secondsWatched);
}

Result<OptionalList<PlayMemory>> AppService::GetPlayMemory() { return getPlayMemory(library_); }

Error AppService::ClearPlayHistory() { return clearPlayHistory(library_); }

std::string AppService::CheckResumeClips() { return readResumeClips(config_); }

Error AppService::SetResumeClips(const std::string& choice) {
    return saveResumeClips(config_, choice);
}

// Named views of the playlist; their filter and sort are the page's JSON.
Result<std::vector<SavedView>> AppService::GetSavedViews() { return savedViews(library_); }

Result<SavedView> AppService::SaveView(const std::string& name, const std::string& filterJson,
                                       const std::string& search, const std::string& sortJson) {
    if (Error error = checkSavedViewTexts(filterJson, search, sortJson))
        return Result<SavedView>::fail(*error);
    return saveView(library_, name, filterJson, search, sortJson);
}

Error AppService::RenameView(int64_t viewId, const std::string& newName) {
    return renameView(library_, viewId, newName);
}

Error AppService::DeleteView(int64_t viewId) { return deleteView(library_, viewId); }

Error AppService::ReorderViews(const std::vector<int64_t>& viewIds) {
    return reorderViews(library_, viewIds);
}

// Clips whose files hold the same bytes: the search runs in the background
// and "duplicates-found" tells when it is done; until then the groups of
// the search before it are answered, with `searching` set.
Result<DuplicateFindings> AppService::FindDuplicateVideos() {
    if (!tasks_.duplicateSearches) {
        return Result<DuplicateFindings>::fail("the duplicate search is not available");
    }
    return duplicateFindings(tasks_.duplicateSearches->start());
}

Result<DuplicateFindings> AppService::GetDuplicateVideos() {
    if (!tasks_.duplicateSearches) {
        return Result<DuplicateFindings>::fail("the duplicate search is not available");
    }
    return duplicateFindings(tasks_.duplicateSearches->findings());
}

// The clips of each group as they are now: a clip moved to the Trash since
// the search has left its group.
Result<DuplicateFindings> AppService::duplicateFindings(
    const DuplicateSearches::Findings& findings) {
    if (findings.error) return Result<DuplicateFindings>::fail(*findings.error);
    auto groups = readDuplicateGroups(library_, findings.groups);
    if (!groups) return Result<DuplicateFindings>::fail(*groups.error);
    return Result<DuplicateFindings>::ok(
        DuplicateFindings{findings.searching, std::move(groups.value), findings.unreadable});
}

// Answers the tags the kept clip gained, which RemoveTagsFromVideo takes off.
Result<std::vector<int64_t>> AppService::MergeVideoTags(int64_t keptId,
                                                        const std::vector<int64_t>& videoIds) {
    return mergeTagsInto(library_, keptId, videoIds);
}

Error AppService::RemoveTagsFromVideo(int64_t videoId, const std::vector<int64_t>& tagIds) {
    return removeTagsFromVideo(library_, videoId, tagIds);
}

// Each playable clip's length, size, file date and plays, for the page's sorts.
Result<ClipSortFacts> AppService::GetClipFacts() { return getClipSortFacts(library_); }

// The filter with every term the panel offers, as one record.
ClipListQuery AppService::GetVideosMatching(const ClipFilter& filter) {
    return ClipListQuery{&library_, clipFilterQuery(filter), urlBuilder()};
}

void AppService::scanNewVideos() {
    if (tasks_.scanNewVideos) tasks_.scanNewVideos();
}

namespace {

// Turns a member operation into a typed function the registry can decode
// arguments for.
template <class R, class... Params>
std::function<R(Params...)> bindOperation(AppService& service,
                                          R (AppService::*operation)(Params...)) {
    return [&service, operation](Params... args) -> R { return (service.*operation)(args...); };
}

}  // namespace

void registerAppService(ServiceRegistry& registry, AppService& service) {
#define TESSEL_REGISTER_OPERATION(name, result, parameters) \
    registry.add(kAppServiceName, #name, bindOperation(service, &AppService::name));
    TESSEL_APP_SERVICE_OPERATIONS(TESSEL_REGISTER_OPERATION)
#undef TESSEL_REGISTER_OPERATION
}

}  // namespace tessel
