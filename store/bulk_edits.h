#pragma once

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "store/library.h"
#include "store/records.h"

namespace tessel {

// Changes to many clips at once. Each runs in one transaction: it changes
// every clip or, on a failure, none. Ids that name no clip are passed over.
// What each returns is what it takes to undo it.

// The rating of every clip; answers the ratings they had.
Result<std::vector<ClipValue>> rateVideos(Library& library, const std::vector<int64_t>& videoIds,
                                          int64_t score);
// The portrait flag of every clip; answers the flags they had.
Result<std::vector<ClipValue>> setVideosPortrait(Library& library,
                                                 const std::vector<int64_t>& videoIds,
                                                 int64_t vertical);

// Puts back values that rateVideos or setVideosPortrait answered, on the
// clips that still hold the value the change set (a clip rated on its own
// since keeps that rating); answers the clips put back.
Result<std::vector<int64_t>> restoreVideoRatings(Library& library,
                                                 const std::vector<ClipValue>& ratings);
Result<std::vector<int64_t>> restoreVideoPortraits(Library& library,
                                                   const std::vector<ClipValue>& portraits);

// The tag on every clip; answers the clips that did not carry it before.
// A tag that no longer exists changes nothing: "tag not found".
Result<std::vector<int64_t>> addTagToVideos(Library& library, const std::vector<int64_t>& videoIds,
                                            int64_t tagId);
// The tag off every clip; answers the clips that carried it.
Result<std::vector<int64_t>> removeTagFromVideos(Library& library,
                                                 const std::vector<int64_t>& videoIds,
                                                 int64_t tagId);

// Every tag that the clips `fromIds` carry, onto the clip `keptId` (one kept
// of copies of the same file); answers the tags it did not carry before.
Result<std::vector<int64_t>> mergeTagsInto(Library& library, int64_t keptId,
                                           const std::vector<int64_t>& fromIds);
// Takes the tags off one clip; undoes mergeTagsInto.
Error removeTagsFromVideo(Library& library, int64_t videoId, const std::vector<int64_t>& tagIds);

}  // namespace tessel
