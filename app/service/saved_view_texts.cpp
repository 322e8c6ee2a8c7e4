#include "app/service/saved_view_texts.h"

#include <nlohmann/json.hpp>

namespace tessel {
namespace {

bool isIdList(const nlohmann::json& value) {
    if (!value.is_array()) return false;
    for (const auto& id : value)
        if (!id.is_number_integer()) return false;
    return true;
}

// The page reads the tag terms of every view it lists: a view whose terms it
// cannot read is never kept, so none is listed broken for want of a check.
bool tagTermsReadable(const nlohmann::json& filter) {
    if (filter.contains("tags")) {
        const auto& tags = filter["tags"];
        if (!tags.is_array()) return false;
        for (const auto& term : tags) {
            if (!term.is_object() || !term.contains("category_id") ||
                !term["category_id"].is_number_integer() || !term.contains("tag_ids") ||
                !isIdList(term["tag_ids"]))
                return false;
        }
    }
    return !filter.contains("withoutTagIds") || isIdList(filter["withoutTagIds"]);
}

}  // namespace

Error checkSavedViewTexts(const std::string& filterJson, const std::string& search,
                          const std::string& sortJson) {
    if (filterJson.size() > kMaxViewFilterBytes) return "view filter is too long";
    if (sortJson.size() > kMaxViewSortBytes) return "view sort is too long";
    if (search.size() > kMaxViewSearchBytes) return "view search is too long";
    const auto filter = nlohmann::json::parse(filterJson, nullptr, /*allow_exceptions=*/false);
    if (!filter.is_object()) return "view filter is not a JSON object";
    if (!nlohmann::json::parse(sortJson, nullptr, /*allow_exceptions=*/false).is_object())
        return "view sort is not a JSON object";
    if (!tagTermsReadable(filter)) return "view filter has tag terms that cannot be read";
    return std::nullopt;
}

}  // namespace tessel
