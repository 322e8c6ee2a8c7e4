/*
 * Answers requests for preview sheets from a disk cache and has missing ones made in the
 * background. Both request and make go through look, which settles the state from the files on
 * disk and the session's memory of failures. On a pool thread, make grabs the tiles, writes them
 * and looks again before it emits the outcome. The cache root is asked for anew on each pass, and
 * an empty one means failed.
 */
#include "media/pictures/clip_previews.h"

#include <cstdio>

#include "core/fields_json.h"
#include "core/remembered_settings.h"
#include "media/clip_location.h"
#include "media/clip_url.h"
#include "media/pictures/preview_cache.h"
#include "media/pictures/thumbnail_cache.h"

namespace tessel {

namespace {

// Below the player and the page, as the clip pictures.
constexpr int kWorkerNiceness = 10;

}  // namespace

nlohmann::json clipPreviewSheetJson(const ClipPreviewSheet& sheet) {
    nlohmann::json json;
    writeFieldsAsJson(json, sheet);
    return json;
}

void to_json(nlohmann::ordered_json& json, const ClipPreviewSheet& sheet) {
    writeFieldsAsJson(json, sheet);
}

std::string buildPreviewUrl(int port, const std::string& filePath, const char* part,
                            long long mtime) {
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/preview/";
    appendEscapedPath(url, filePath);
    return url + "?part=" + part + "&v=" + std::to_string(mtime);
}

ClipPreviews::ClipPreviews(const Config& config, EventSink& events,
                           std::function<std::string()> cacheRoot, unsigned threads,
                           std::string frameHelper, FrameLimits limits)
    : config_(config),
      events_(events),
      cacheRoot_(std::move(cacheRoot)),
      grabber_(std::move(frameHelper), limits),
      pool_(threads, "tessel-previews", kWorkerNiceness) {}

ClipPreviews::~ClipPreviews() { stop(); }

void ClipPreviews::stop() {
    // The grabber goes first so that a worker waiting on a child returns at once, before the pool
    // is stopped.
    grabber_.stop();
    pool_.stop();
}

std::optional<ClipPreviews::Clip> ClipPreviews::findClip(const std::string& filePath) const {
    auto path = clipPathInsideFolder(config_.videoPath(), filePath);
    if (!path || path->front() != '/') return std::nullopt;
    Clip clip;
    clip.path = *path;
    if (stat(clip.path.c_str(), &clip.info) != 0 || !S_ISREG(clip.info.st_mode)) {
        return std::nullopt;
    }
    clip.uri = fileUriForPath(clip.path);
    if (clip.uri.empty()) return std::nullopt;
    return clip;
}

// needsWork comes back true exactly when the state is pending; failed is the starting answer, kept
// when the clip or the cache root is unusable.
ClipPreviewSheet ClipPreviews::look(int64_t id, const std::string& filePath, bool* needsWork) {
    ClipPreviewSheet answer{id, "failed", "", ""};
    *needsWork = false;
    const std::string root = cacheRoot_();
    const auto clip = findClip(filePath);
    if (!clip || root.empty()) return answer;
    const long long mtime = static_cast<long long>(clip->info.st_mtime);

    const auto index = readPreviewIndex(previewIndexPath(root, clip->uri));
    if (index && previewIsCurrent(index->uri, index->mtime, clip->path, clip->info)) {
        touchPreview(root, clip->uri);
        const int port = config_.effectivePort();
        answer.state = "ready";
        answer.sheetUrl = buildPreviewUrl(port, filePath, "sheet", mtime);
        answer.indexUrl = buildPreviewUrl(port, filePath, "index", mtime);
        return answer;
    }
    // The key holds the modification time, so a clip changed since its failure gets past this
    // check.
    if (unkept_.find({clip->path, mtime})) return answer;
    if (previewFailedBefore(root, clip->uri, clip->path, clip->info)) return answer;
    answer.state = "pending";
    *needsWork = true;
    return answer;
}

ClipPreviewSheet ClipPreviews::request(int64_t id, const std::string& filePath) {
    bool needsWork = false;
    ClipPreviewSheet answer = look(id, filePath, &needsWork);
    if (needsWork) pool_.submit(filePath, [this, id, filePath] { make(id, filePath); });
    return answer;
}

void ClipPreviews::make(int64_t id, const std::string& filePath) {
    bool needsWork = false;
    // Looked up again on the worker: the sheet may have been made or the clip removed while the
    // job waited, and then the fresh answer goes out without a grab.
    ClipPreviewSheet answer = look(id, filePath, &needsWork);
    const auto clip = findClip(filePath);
    const std::string root = cacheRoot_();
    if (needsWork && clip && !root.empty()) {
        const long long mtime = static_cast<long long>(clip->info.st_mtime);
        const IsolatedTiles made = grabber_.grabTiles(clip->path);
        if (grabber_.stopped()) return;  // the window has gone; its child was killed
        if (made.tiles) {
            if (Error error = writePreviewSheet(root, clip->uri, mtime, made.tiles.value)) {
                std::printf("Error writing preview sheet of %s: %s\n", clip->path.c_str(),
                            error->c_str());
                std::fflush(stdout);
            }
            // Widened to 64 bits before the shift turns MiB into bytes: 4096 MiB is 4294967296,
            // one more than 32 bits hold. Trimming comes before the look, so a sheet it removed is
            // not announced as ready.
            boundPreviewCache(root, static_cast<uint64_t>(previewCacheLimitMiB(config_)) << 20);
            answer = look(id, filePath, &needsWork);
            // If the clip changed during the grab, look sees the new time and says pending; that
            // is sent as failed, but remembered under the old time, so a later request can try
            // again.
            if (answer.state != "ready") {
                unkept_.remember({clip->path, mtime}, true);
                answer.state = "failed";
            }
        } else {
            // The note on disk outlasts this run, so it is written just when the file is at fault;
            // the memory entry holds back other failures for this session.
            if (made.fileAtFault) writePreviewFailNote(root, clip->uri, mtime, *made.tiles.error);
            unkept_.remember({clip->path, mtime}, true);
            answer.state = "failed";
        }
    }
    if (pool_.stopped()) return;  // the window has gone
    events_.emit(kClipPreviewsEvent, clipPreviewSheetJson(answer));
}

}  // namespace tessel
