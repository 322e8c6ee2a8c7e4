#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "app/bridge/json_pieces.h"
#include "core/error.h"

namespace tessel::e2e {

// How the last slow list's writing went, for the scenario to read.
struct SlowListWatch {
    std::atomic<int64_t> written{0};   // elements written so far
    std::atomic<bool> writing{false};  // the writer is at work
    std::atomic<bool> stopped{false};  // it stopped because nobody wanted more
};

// A list of `count` elements written in pieces with a pause of `pauseMs`
// after every 2,000 elements, so that a scenario can cancel it or reload the
// page while it is being written; with failAt >= 0 the writing fails at that
// element. Element i is, in JSON:
//   {"a_id":i,"b_title":T,"c_tags":[i,{"k":"],"}],"d_url":null}
// with T `clip i, [x] {y}`, or `夏の海 "i" \` for every seventh.
struct SlowList {
    int64_t count = 0;
    int64_t pauseMs = 0;
    int64_t failAt = -1;
    SlowListWatch* watch = nullptr;
};

Result<std::string> writeJsonPieces(const SlowList& list, JsonArrayPieces& pieces);

}  // namespace tessel::e2e
