#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "store/library.h"
#include "store/records.h"

namespace tessel {

// Categories by sort_order, each with its tags by sort_order then name; an
// absent list when there is no category.
Result<OptionalList<Category>> getCategories(Library& library);

// Names are trimmed of Unicode white space; an empty name is refused.
Error addCategory(Library& library, std::string_view name);
Error renameCategory(Library& library, int64_t categoryId, std::string_view newName);

// Removes the category and its tag links; the tags themselves stay.
Error deleteCategory(Library& library, int64_t categoryId);

// Creates the tag when its name is new, then offers it in the category.
Error addTagToCategory(Library& library, int64_t categoryId, std::string_view tagName);

// Withdraws the tag from the category and deletes it when no category offers
// it and no clip carries it any more.
Error deleteTagFromCategory(Library& library, int64_t categoryId, int64_t tagId);

// The clip's tags by sort_order then name; an absent list when it has none.
Result<OptionalList<Tag>> getVideoTags(Library& library, int64_t videoId);

Error addTagToVideo(Library& library, int64_t videoId, int64_t tagId);
Error deleteTagFromVideo(Library& library, int64_t videoId, int64_t tagId);

}  // namespace tessel
