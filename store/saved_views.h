#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/record_fields.h"
#include "store/library.h"

namespace tessel {

// A named view of the playlist: the page's filter, search text and sort as
// the page wrote them. The filter and the sort are the page's own JSON texts,
// kept as they came; nothing here reads them. Kept in a table of its own
// beside the library's five, made on first use.
struct SavedView {
    int64_t id = 0;
    std::string name;
    std::string filter_json;
    std::string search;
    std::string sort_json;
    int64_t position = 0;
};

template <>
struct RecordFields<SavedView> {
    static constexpr std::tuple list{
        Field{"id", &SavedView::id},
        Field{"name", &SavedView::name},
        Field{"filter_json", &SavedView::filter_json},
        Field{"search", &SavedView::search},
        Field{"sort_json", &SavedView::sort_json},
        Field{"position", &SavedView::position},
    };
};

// A view's name, in characters, once trimmed.
inline constexpr size_t kMaxViewNameLength = 80;

// Every view, in the order the user keeps them (the first nine have keys).
Result<std::vector<SavedView>> savedViews(Library& library);

// Saves a view under the trimmed name: a new one goes last; a name that is
// taken has its view replaced, keeping its place.
Result<SavedView> saveView(Library& library, std::string_view name, const std::string& filterJson,
                           const std::string& search, const std::string& sortJson);

Error renameView(Library& library, int64_t viewId, std::string_view newName);

Error deleteView(Library& library, int64_t viewId);

// Puts the views in the order of the ids; views not named keep their order
// after them.
Error reorderViews(Library& library, const std::vector<int64_t>& viewIds);

}  // namespace tessel
