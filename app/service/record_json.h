#pragma once

#include <concepts>
#include <nlohmann/json.hpp>

#include "app/bridge/argument_decoding.h"
#include "app/service/json_text.h"
#include "store/records.h"

namespace tessel {

// The records on the call bridge are JSON objects with every key present, in
// this order. Writing into an ordered_json keeps the order on the wire.
template <class Json>
concept BridgeJson =
    std::same_as<Json, nlohmann::json> || std::same_as<Json, nlohmann::ordered_json>;

template <BridgeJson Json>
void to_json(Json& j, const Tag& tag) {
    j = Json::object();
    j["id"] = tag.id;
    j["name"] = tag.name;
    j["sort_order"] = tag.sort_order;
}

template <BridgeJson Json>
void to_json(Json& j, const Video& video) {
    j = Json::object();
    j["id"] = video.id;
    j["title"] = video.title;
    j["file_path"] = video.file_path;
    j["vertical_screen"] = video.vertical_screen;
    j["quality_score"] = video.quality_score;
    j["can_play"] = video.can_play;
    j["url"] = video.url;
}

template <BridgeJson Json>
void to_json(Json& j, const Category& category) {
    j = Json::object();
    j["id"] = category.id;
    j["name"] = category.name;
    j["description"] = category.description;
    j["sort_order"] = category.sort_order;
    j["tags"] = Json::array();
    for (const Tag& tag : category.tags) j["tags"].push_back(Json(tag));
}

template <BridgeJson Json>
void to_json(Json& j, const CategoryTagFilter& filter) {
    j = Json::object();
    j["category_id"] = filter.category_id;
    j["tag_ids"] = filter.tag_ids;
}

// An absent list is null; a present one an array.
template <BridgeJson Json, class T>
void to_json(Json& j, const OptionalList<T>& list) {
    if (!list) {
        j = nullptr;
        return;
    }
    j = Json::array();
    for (const T& item : *list) j.push_back(Json(item));
}

// The one record that arrives as an argument. Missing keys leave their
// field 0 or empty; unknown keys are ignored; a key of the wrong type fails
// the decoding.
void from_json(const nlohmann::json& j, CategoryTagFilter& filter);

}  // namespace tessel
