#include "app/service/record_json.h"

namespace tessel {

void from_json(const nlohmann::json& j, CategoryTagFilter& filter) {
    readField(j, "category_id", filter.category_id);
    readField(j, "tag_ids", filter.tag_ids);
}

}  // namespace tessel
