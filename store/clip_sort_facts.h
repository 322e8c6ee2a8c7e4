#pragma once

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/record_fields.h"
#include "store/library.h"

namespace tessel {

// What the play list is sorted by beyond a clip's record, for every
// playable clip, as parallel lists in ascending id: the length in whole
// seconds, the file's size in bytes and modification time (seconds since
// the epoch), how often it was counted as played and when last. 0 stands
// for a value not known (no length read yet, a file not yet fingerprinted,
// never played). Lists rather than records: a hundred thousand clips cost a
// few numbers each on the bridge.
struct ClipSortFacts {
    std::vector<int64_t> id;
    std::vector<int64_t> duration;
    std::vector<int64_t> file_size;
    std::vector<int64_t> file_date;
    std::vector<int64_t> play_count;
    std::vector<int64_t> last_played;
};

template <>
struct RecordFields<ClipSortFacts> {
    static constexpr std::tuple list{
        Field{"id", &ClipSortFacts::id},
        Field{"duration", &ClipSortFacts::duration},
        Field{"file_size", &ClipSortFacts::file_size},
        Field{"file_date", &ClipSortFacts::file_date},
        Field{"play_count", &ClipSortFacts::play_count},
        Field{"last_played", &ClipSortFacts::last_played},
    };
};

// One read query; a library whose clips were never fingerprinted (no
// clip_fingerprints table yet) has no file dates.
Result<ClipSortFacts> getClipSortFacts(Library& library);

}  // namespace tessel
