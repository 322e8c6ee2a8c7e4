#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "core/config.h"
#include "core/error.h"
#include "core/events.h"
#include "core/record_fields.h"
#include "media/pictures/bounded_memo.h"
#include "media/pictures/cache_folders.h"
#include "media/pictures/isolated_frame_grabber.h"
#include "media/pictures/newest_first_pool.h"
#include "media/pictures/thumbnail_cache.h"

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

// Its keys on the wire, in order; the file path stays out.
template <>
struct RecordFields<ClipPicture> {
    static constexpr std::tuple list{
        Field{"id", &ClipPicture::id},
        Field{"size", &ClipPicture::size},
        Field{"state", &ClipPicture::state},
        Field{"url", &ClipPicture::url},
        Field{"duration", &ClipPicture::durationSeconds},
    };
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
// cache (or a private one when the shared one is not safe). A request answers
// at once from the cache; a missing picture is made on the background pool,
// each in a child process of its own, and announced with kClipPictureEvent.
// What the cache cannot keep (it is read-only) is remembered for the session.
class ClipPictures {
  public:
    ClipPictures(const Config& config, EventSink& events,
                 std::function<std::string()> cacheRoot = usableThumbnailRoot,
                 unsigned threads = NewestFirstPool::defaultThreadCount(),
                 std::string frameHelper = frameHelperPath(), FrameLimits limits = {});
    ~ClipPictures();

    // Fails only for a size other than "normal" and "large". `id` is carried
    // into the answer and the event.
    Result<ClipPicture> request(int64_t id, const std::string& filePath,
                                const std::string& sizeName);

    // Ends the background work at once (the picture-making children are
    // killed, nothing is recorded against their files); later requests
    // still answer from the cache.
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
    std::optional<long long> knownDuration(const Clip& clip) const;
    void rememberDuration(const Clip& clip, long long seconds);
    bool failedBefore(const std::string& root, const Clip& clip, ThumbnailSize size) const;
    void recordFailure(const std::string& root, const Clip& clip, ThumbnailSize size,
                       const ThumbnailFacts& facts, bool fileAtFault);
    void removeLeftoversOnce(const std::string& root);

    using ClipKey = std::pair<std::string, long long>;  // path, modification time
    const Config& config_;
    EventSink& events_;
    std::function<std::string()> cacheRoot_;
    // Lengths of clips whose picture another program made without one.
    BoundedMemo<ClipKey, long long> durations_{4096};
    // Attempts that failed, or whose picture the cache would not keep, with
    // the length found if any: not made again in this session.
    BoundedMemo<std::tuple<std::string, long long, ThumbnailSize>, std::optional<long long>>
        failures_{4096};
    std::mutex tidiedLock_;
    std::set<std::string> tidiedRoots_;
    IsolatedFrameGrabber grabber_;
    NewestFirstPool pool_;  // last: its threads use the members above
};

}  // namespace tessel
