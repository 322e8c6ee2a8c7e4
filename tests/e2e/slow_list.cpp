/*
 * Writes a JSON list element by element into the given pieces, slowly if asked, and keeps a shared
 * watch up to date so that another thread can follow the progress and see how it ended.
 */
#include "tests/e2e/slow_list.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace tessel::e2e {

Result<std::string> writeJsonPieces(const SlowList& list, JsonArrayPieces& pieces) {
    SlowListWatch& watch = *list.watch;
    // The old results are cleared before writing is raised, so a reader who sees it raised doesn't
    // take the last run's for this one's.
    watch.written = 0;
    watch.stopped = false;
    watch.writing = true;
    for (int64_t i = 0; i < list.count; ++i) {
        if (pieces.stopped()) {
            watch.stopped = true;
            watch.writing = false;
            return Result<std::string>::fail("nobody wants the rest of the list");
        }
        // The default failAt of -1 never matches, as i starts at 0.
        if (i == list.failAt) {
            watch.writing = false;
            return Result<std::string>::fail("the list broke at element " + std::to_string(i));
        }
        const std::string title = i % 7 ? "clip " + std::to_string(i) + ", [x] {y}"
                                        : "夏の海 \"" + std::to_string(i) + "\" \\";
        pieces.nextElement() += nlohmann::ordered_json{
            {"a_id", i},
            {"b_title", title},
            {"c_tags", {i, {{"k", "],"}}}},
            {"d_url", nullptr}}.dump();
        watch.written = i + 1;
        if ((i + 1) % 2000 == 0 && list.pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(list.pauseMs));
    }
    watch.writing = false;
    return Result<std::string>::ok(pieces.finish());
}

}  // namespace tessel::e2e
