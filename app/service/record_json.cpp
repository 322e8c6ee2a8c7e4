#include "app/service/record_json.h"

namespace tessel {

void from_json(const nlohmann::json& j, Tag& tag) {
    readField(j, "id", tag.id);
    readField(j, "name", tag.name);
    readField(j, "sort_order", tag.sort_order);
}

void from_json(const nlohmann::json& j, Video& video) {
    readField(j, "id", video.id);
    readField(j, "title", video.title);
    readField(j, "file_path", video.file_path);
    readField(j, "vertical_screen", video.vertical_screen);
    readField(j, "quality_score", video.quality_score);
    readField(j, "can_play", video.can_play);
    readField(j, "url", video.url);
}

void from_json(const nlohmann::json& j, Category& category) {
    readField(j, "id", category.id);
    readField(j, "name", category.name);
    readField(j, "description", category.description);
    readField(j, "sort_order", category.sort_order);
    readField(j, "tags", category.tags);
}

void from_json(const nlohmann::json& j, CategoryTagFilter& filter) {
    readField(j, "category_id", filter.category_id);
    readField(j, "tag_ids", filter.tag_ids);
}

}  // namespace tessel
