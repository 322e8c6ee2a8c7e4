#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/config.h"
#include "core/error.h"
#include "core/events.h"
#include "media/newest_first_pool.h"
#include "media/thumbnail_cache.h"

namespace tessel {

// The event that tells the page a picture asked for earlier is ready (or
// cannot be made); its datum is the ClipPicture record as JSON.
inline constexpr const char* kClipPictureEvent = "clip-picture-ready";

// What the page learns about one clip's picture.
struct ClipPicture {
    int64_t id = 0;        // the clip's row, which the page knows it by
    std::string filePath;  // not sent: it need not be valid UTF-8
    std::string size;      // "normal" or "large"
    std::string state;     // "ready", "pending" or "failed"
    std::string url;       // where the page loads it from; empty unless ready
    std::optional<long long> durationSeconds;
};
nlohmann::json clipPictureJson(const ClipPicture& picture);
// The same record as a call's result, keys in the order above.
void to_json(nlohmann::ordered_json& json, const ClipPicture& picture);

// "http://127.0.0.1:PORT/thumb/<escaped file path>?size=SIZE&v=MTIME": the
// clip server's picture route; v changes when the clip does, so the page
// never shows a stale copy.
std::string buildClipPictureUrl(int port, const std::string& filePath, ThumbnailSize size,
                                long long mtime);

// Pictures and lengths of clips, kept in the desktop's shared thumbnail
// cache. A request answers at once from the cache; a missing picture is made
// on the background pool and announced with kClipPictureEvent.
class ClipPictures {
  public:
    ClipPictures(const Config& config, EventSink& events,
                 std::function<std::string()> cacheRoot = thumbnailRoot,
                 unsigned threads = NewestFirstPool::defaultThreadCount());

    // Fails only for a size other than "normal" and "large". `id` is carried
    // into the answer and the event.
    Result<ClipPicture> request(int64_t id, const std::string& filePath,
                                const std::string& sizeName);

    // Ends the background work; later requests still answer from the cache.
    void stop();

  private:
    struct Clip {
        std::string path;
        struct stat info {};
        std::string uri;
    };
    std::optional<Clip> findClip(const std::string& filePath) const;
    ClipPicture look(int64_t id, const std::string& filePath, ThumbnailSize size, bool* needsWork);
    void make(int64_t id, const std::string& filePath, ThumbnailSize size);
    std::optional<long long> knownDuration(const Clip& clip);
    void rememberDuration(const Clip& clip, long long seconds);

    const Config& config_;
    EventSink& events_;
    std::function<std::string()> cacheRoot_;
    std::mutex durationsLock_;
    // Lengths of clips whose picture another program made without one,
    // by path and modification time.
    std::map<std::pair<std::string, long long>, long long> durations_;
    NewestFirstPool pool_;
};

}  // namespace tessel
