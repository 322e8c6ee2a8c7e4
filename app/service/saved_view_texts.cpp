/*
 * Checks a view's three texts and returns the first problem found, with sizes tested before
 * contents so that no oversized text reaches the JSON parser.
 */
#include "app/service/saved_view_texts.h"

#include <nlohmann/json.hpp>

namespace tessel {
namespace {

bool isJsonObject(const std::string& text) {
    // With exceptions off, a syntax error yields a discarded value, for which is_object() is
    // false; broken text and a valid array such as [] are thus refused alike.
    const auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    return parsed.is_object();
}

}  // namespace

Error checkSavedViewTexts(const std::string& filterJson, const std::string& search,
                          const std::string& sortJson) {
    if (filterJson.size() > kMaxViewFilterBytes) return "view filter is too long";
    if (sortJson.size() > kMaxViewSortBytes) return "view sort is too long";
    if (search.size() > kMaxViewSearchBytes) return "view search is too long";
    if (!isJsonObject(filterJson)) return "view filter is not a JSON object";
    if (!isJsonObject(sortJson)) return "view sort is not a JSON object";
    return std::nullopt;
}

}  // namespace tessel
