#include "media/pictures/clip_pictures.h"

#include <gio/gio.h>

#include <cmath>
#include <cstdio>

#include "core/fields_json.h"
#include "core/gobject_ptr.h"
#include "media/clip_location.h"
#include "media/clip_url.h"

namespace tessel {

namespace {

// Below the player and the page: pictures are made when nothing else wants the CPU.
constexpr int kWorkerNiceness = 10;

std::string mimeTypeOf(const std::string& path) {
    GCharPtr type(g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
    GCharPtr mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
    return mime ? mime.get() : "";
}

bool isCurrent(const std::optional<ThumbnailKeys>& keys, const std::string& path,
               const struct stat& info) {
    return keys && keysAreCurrent(*keys, path, info);
}

// A failure record is a tiny picture with the keys that date it.
Error writeFailRecord(const std::string& recordPath, const ThumbnailFacts& facts) {
    GObjectPtr<GdkPixbuf> dot(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1, 1));
    if (!dot) return "cannot allocate a picture";
    gdk_pixbuf_fill(dot.get(), 0);
    return writeThumbnailFile(recordPath, dot.get(), facts);
}

}  // namespace

nlohmann::json clipPictureJson(const ClipPicture& picture) {
    nlohmann::json json;
    writeFieldsAsJson(json, picture);
    return json;
}

void to_json(nlohmann::ordered_json& json, const ClipPicture& picture) {
    writeFieldsAsJson(json, picture);
}

std::string buildClipPictureUrl(int port, const std::string& filePath, ThumbnailSize size,
                                long long mtime) {
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/thumb/";
    appendEscapedPath(url, filePath);
    return url + "?size=" + thumbnailFolderName(size) + "&v=" + std::to_string(mtime);
}

ClipPictures::ClipPictures(const Config& config, EventSink& events,
                           std::function<std::string()> cacheRoot, unsigned threads,
                           std::string frameHelper, FrameLimits limits)
    : config_(config),
      events_(events),
      cacheRoot_(std::move(cacheRoot)),
      grabber_(std::move(frameHelper), limits),
      pool_(threads, "tessel-pictures", kWorkerNiceness) {}

ClipPictures::~ClipPictures() { stop(); }

void ClipPictures::stop() {
    // The children first: the workers waiting on them then end at once.
    grabber_.stop();
    pool_.stop();
}

std::optional<ClipPictures::Clip> ClipPictures::findClip(const std::string& filePath) const {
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

std::optional<long long> ClipPictures::knownDuration(const Clip& clip) const {
    return durations_.find({clip.path, static_cast<long long>(clip.info.st_mtime)});
}

void ClipPictures::rememberDuration(const Clip& clip, long long seconds) {
    durations_.remember({clip.path, static_cast<long long>(clip.info.st_mtime)}, seconds);
}

bool ClipPictures::failedBefore(const std::string& root, const Clip& clip,
                                ThumbnailSize size) const {
    if (failures_.find({clip.path, static_cast<long long>(clip.info.st_mtime), size})) return true;
    return isCurrent(readThumbnailKeys(failRecordPathFor(root, clip.uri)), clip.path, clip.info);
}

// Recorded in the cache when the file is to blame, so that no later run
// tries again until it changes; remembered for this session in any case,
// for a cache that cannot keep the record.
void ClipPictures::recordFailure(const std::string& root, const Clip& clip, ThumbnailSize size,
                                 const ThumbnailFacts& facts, bool fileAtFault) {
    failures_.remember({clip.path, static_cast<long long>(clip.info.st_mtime), size},
                       facts.lengthSeconds);
    if (!fileAtFault) return;
    ThumbnailFacts record = facts;
    record.lengthSeconds.reset();
    writeFailRecord(failRecordPathFor(root, clip.uri), record);
}

// Temporary files of writes cut short in an earlier run, once per cache.
void ClipPictures::removeLeftoversOnce(const std::string& root) {
    {
        std::lock_guard guard(tidiedLock_);
        if (!tidiedRoots_.insert(root).second) return;
    }
    for (const ThumbnailSize size : {ThumbnailSize::Normal, ThumbnailSize::Large}) {
        removeLeftoverPictureFiles(root + "/" + thumbnailFolderName(size));
    }
    removeLeftoverPictureFiles(failRecordFolder(root));
}

ClipPicture ClipPictures::look(int64_t id, const std::string& filePath, ThumbnailSize size,
                               bool* needsWork) {
    ClipPicture answer{id, filePath, thumbnailFolderName(size), "failed", "", std::nullopt};
    *needsWork = false;
    const std::string root = cacheRoot_();
    const auto clip = findClip(filePath);
    if (!clip || root.empty()) return answer;

    const auto keys = readThumbnailKeys(thumbnailPathFor(root, size, clip->uri));
    if (isCurrent(keys, clip->path, clip->info)) {
        answer.state = "ready";
        answer.url = buildClipPictureUrl(config_.effectivePort(), filePath, size,
                                         static_cast<long long>(clip->info.st_mtime));
        answer.durationSeconds = keys->lengthSeconds ? keys->lengthSeconds : knownDuration(*clip);
        // Someone else's picture without a length: one pass finds it.
        *needsWork = !answer.durationSeconds && !failedBefore(root, *clip, size);
        return answer;
    }
    const auto remembered =
        failures_.find({clip->path, static_cast<long long>(clip->info.st_mtime), size});
    if (remembered) {
        answer.durationSeconds = *remembered;
        return answer;  // tried in this session; the cache would not keep the outcome
    }
    if (failedBefore(root, *clip, size)) {
        return answer;  // tried before, and the file has not changed since
    }
    answer.state = "pending";
    *needsWork = true;
    return answer;
}

Result<ClipPicture> ClipPictures::request(int64_t id, const std::string& filePath,
                                          const std::string& sizeName) {
    const auto size = parseThumbnailSize(sizeName);
    if (!size) return Result<ClipPicture>::fail("unsupported picture size: " + sizeName);
    bool needsWork = false;
    ClipPicture answer = look(id, filePath, *size, &needsWork);
    if (needsWork) {
        pool_.submit(sizeName + "\n" + filePath,
                     [this, id, filePath, size = *size] { make(id, filePath, size); });
    }
    return Result<ClipPicture>::ok(std::move(answer));
}

void ClipPictures::make(int64_t id, const std::string& filePath, ThumbnailSize size) {
    bool needsWork = false;
    ClipPicture answer = look(id, filePath, size, &needsWork);
    const auto clip = findClip(filePath);
    const std::string root = cacheRoot_();
    if (needsWork && clip && !root.empty()) {
        removeLeftoversOnce(root);
        ThumbnailFacts facts{clip->uri, static_cast<long long>(clip->info.st_mtime),
                             static_cast<long long>(clip->info.st_size), mimeTypeOf(clip->path),
                             std::nullopt};
        const IsolatedFrame made = grabber_.grab(clip->path, thumbnailEdge(size));
        if (grabber_.stopped()) return;  // the window has gone; its child was killed
        const Result<ClipFrame>& frame = made.frame;
        if (frame && frame.value.durationSeconds) {
            facts.lengthSeconds = std::llround(*frame.value.durationSeconds);
            rememberDuration(*clip, *facts.lengthSeconds);
        }
        if (answer.state == "ready") {
            // The picture is someone else's and stays as it is; only the length was missing.
            answer.durationSeconds = facts.lengthSeconds;
            // No length to be had: not looked for again.
            if (!facts.lengthSeconds) {
                recordFailure(root, *clip, size, facts, !frame && made.fileAtFault);
            }
        } else if (frame) {
            const std::string target = thumbnailPathFor(root, size, clip->uri);
            if (Error error = writeThumbnailFile(target, frame.value.picture.get(), facts)) {
                std::printf("Error writing thumbnail %s: %s\n", target.c_str(), error->c_str());
                std::fflush(stdout);
            }
            answer = look(id, filePath, size, &needsWork);
            if (answer.state != "ready") {
                // Made, but the cache would not keep it: not made again this session.
                recordFailure(root, *clip, size, facts, false);
                answer.state = "failed";
                answer.url.clear();
                answer.durationSeconds = facts.lengthSeconds;
            } else if (!answer.durationSeconds) {
                answer.durationSeconds = facts.lengthSeconds;
            }
        } else {
            recordFailure(root, *clip, size, facts, made.fileAtFault);
            answer.state = "failed";
        }
    }
    if (pool_.stopped()) return;  // the window has gone
    events_.emit(kClipPictureEvent, clipPictureJson(answer));
}

}  // namespace tessel
