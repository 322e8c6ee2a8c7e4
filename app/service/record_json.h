#pragma once

#include <concepts>
#include <nlohmann/json.hpp>

#include "app/bridge/argument_decoding.h"
#include "app/service/json_text.h"
#include "core/fields_json.h"
#include "store/records.h"

namespace tessel {

// The records on the call bridge are JSON objects with every key present, in
// this order. Writing into an ordered_json keeps the order on the wire.
template <class Json>
concept BridgeJson =
    std::same_as<Json, nlohmann::json> || std::same_as<Json, nlohmann::ordered_json>;

// Every record with a field list (store/records.h), keys in the list's order.
template <BridgeJson Json, HasFieldList Record>
void to_json(Json& j, const Record& record) {
    writeFieldsAsJson(j, record);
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

// The records that arrive as arguments. Missing keys leave their
// field 0 or empty; unknown keys are ignored; a key of the wrong type fails
// the decoding.
void from_json(const nlohmann::json& j, CategoryTagFilter& filter);
void from_json(const nlohmann::json& j, ClipFilter& filter);

}  // namespace tessel
