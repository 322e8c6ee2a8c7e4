#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "core/config.h"
#include "core/error.h"
#include "core/events.h"
#include "core/record_fields.h"
#include "media/pictures/bounded_memo.h"
#include "media/pictures/cache_folders.h"
#include "media/pictures/isolated_frame_grabber.h"
#include "media/pictures/newest_first_pool.h"

namespace tessel {

// The event that tells the page a preview sheet asked for earlier is ready
// (or cannot be made); its datum is the ClipPreviews record as JSON.
inline constexpr const char* kClipPreviewsEvent = "clip-previews-ready";

// What the page learns about one clip's preview sheet.
struct ClipPreviewSheet {
    int64_t id = 0;       // the clip's row, which the page knows it by
    std::string state;    // "ready", "pending" or "failed"
    std::string sheetUrl; // the sheet's picture; empty unless ready
    std::string indexUrl; // its times and grid (JSON); empty unless ready
};

template <>
struct RecordFields<ClipPreviewSheet> {
    static constexpr std::tuple list{
        Field{"id", &ClipPreviewSheet::id},
        Field{"state", &ClipPreviewSheet::state},
        Field{"sheet_url", &ClipPreviewSheet::sheetUrl},
        Field{"index_url", &ClipPreviewSheet::indexUrl},
    };
};

nlohmann::json clipPreviewSheetJson(const ClipPreviewSheet& sheet);
void to_json(nlohmann::ordered_json& json, const ClipPreviewSheet& sheet);

// "http://127.0.0.1:PORT/preview/<escaped file path>?part=sheet&v=MTIME" (or
// part=index): the clip server's preview route; v changes with the clip.
std::string buildPreviewUrl(int port, const std::string& filePath, const char* part,
                            long long mtime);

// Preview sheets of clips, kept in the program's own cache (preview_cache.h).
// A request answers at once from the cache; a missing sheet is made on a
// background pool at low priority, newest request first, in the
// picture-making child, and announced with kClipPreviewsEvent. A clip that
// cannot be read is noted in the cache and not tried again until it
// changes. After each new sheet the cache is held within the size that
// config.yaml allows (previews.cache_mib).
// A sheet takes up to a hundred seeks, at low priority on a machine that may
// be busy: more time than one picture before the clip is blamed.
inline constexpr FrameLimits kPreviewLimits{std::chrono::seconds(120), 2048};

class ClipPreviews {
  public:
    ClipPreviews(const Config& config, EventSink& events,
                 std::function<std::string()> cacheRoot = usablePreviewRoot, unsigned threads = 1,
                 std::string frameHelper = frameHelperPath(), FrameLimits limits = kPreviewLimits);
    ~ClipPreviews();

    ClipPreviewSheet request(int64_t id, const std::string& filePath);

    // Ends the background work at once; later requests still answer from
    // the cache.
    void stop();

  private:
    struct Clip {
        std::string path;
        struct stat info {};
        std::string uri;
    };
    std::optional<Clip> findClip(const std::string& filePath) const;
    ClipPreviewSheet look(int64_t id, const std::string& filePath, bool* needsWork);
    void make(int64_t id, const std::string& filePath);

    const Config& config_;
    EventSink& events_;
    std::function<std::string()> cacheRoot_;
    // Sheets the cache would not keep: not made again in this session.
    BoundedMemo<std::pair<std::string, long long>, bool> unkept_{4096};
    IsolatedFrameGrabber grabber_;
    NewestFirstPool pool_;  // last: its threads use the members above
};

}  // namespace tessel
