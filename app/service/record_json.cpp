/*
 * Fills each filter field from the JSON key of the same name by walking the filter's field list,
 * so both decoders follow that list.
 */
#include "app/service/record_json.h"

namespace tessel {

void from_json(const nlohmann::json& j, CategoryTagFilter& filter) {
    forEachField(filter, [&](std::string_view name, auto& value) {
        readField(j, std::string(name).c_str(), value);
    });
}

void from_json(const nlohmann::json& j, ClipFilter& filter) {
    forEachField(filter, [&](std::string_view name, auto& value) {
        readField(j, std::string(name).c_str(), value);
    });
}

}  // namespace tessel
