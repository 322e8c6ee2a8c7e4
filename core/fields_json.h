#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "core/record_fields.h"

namespace tessel {

namespace fields_json_detail {

template <class Json, class Value>
Json valueAsJson(const Value& value) {
    return Json(value);
}

// An optional field is always present: null when empty.
template <class Json, class Value>
Json valueAsJson(const std::optional<Value>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace fields_json_detail

// Writes a record as a JSON object with every field of its list, in order
// (the order shows on the wire with an ordered_json).
template <class Json, HasFieldList Record>
void writeFieldsAsJson(Json& json, const Record& record) {
    json = Json::object();
    forEachField(record, [&](std::string_view name, const auto& value) {
        json[std::string(name)] = fields_json_detail::valueAsJson<Json>(value);
    });
}

}  // namespace tessel
