#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/error.h"

namespace tessel {

// Decoding of one JSON argument into a typed C++ parameter. Supported:
// int64_t and the other integer types (range-checked), bool, double,
// std::string, std::vector<T> (null counts as an empty list) and records
// with a from_json found by argument-dependent lookup. A failure is a short
// text such as "expected integer, got string".

// Thrown only inside decoding (record fields), caught before it leaves the
// bridge.
class ArgumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The JSON type of a value in the words of an error message.
inline std::string jsonTypeName(const nlohmann::json& value) {
    if (value.is_number_integer()) return "integer";
    if (value.is_number_float()) return "number";
    return value.type_name();
}

template <class T>
concept JsonRecord = requires(const nlohmann::json& j, T& value) {
    from_json(j, value);
};

template <class T>
struct ArgumentDecoder;

template <class T>
Error decodeArgument(const nlohmann::json& value, T& out) {
    return ArgumentDecoder<T>::decode(value, out);
}

template <std::integral T>
requires(!std::same_as<T, bool>) struct ArgumentDecoder<T> {
    static Error decode(const nlohmann::json& value, T& out) {
        if (value.is_number_unsigned()) {
            auto v = value.get<uint64_t>();
            if (v > static_cast<uint64_t>(std::numeric_limits<T>::max()))
                return "integer out of range";
            out = static_cast<T>(v);
            return std::nullopt;
        }
        if (value.is_number_integer()) {
            auto v = value.get<int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (v < 0) return "integer out of range";
                if (static_cast<uint64_t>(v) > std::numeric_limits<T>::max())
                    return "integer out of range";
            } else {
                if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
                    return "integer out of range";
            }
            out = static_cast<T>(v);
            return std::nullopt;
        }
        return "expected integer, got " + jsonTypeName(value);
    }
};

template <>
struct ArgumentDecoder<bool> {
    static Error decode(const nlohmann::json& value, bool& out) {
        if (!value.is_boolean()) return "expected boolean, got " + jsonTypeName(value);
        out = value.get<bool>();
        return std::nullopt;
    }
};

template <std::floating_point T>
struct ArgumentDecoder<T> {
    static Error decode(const nlohmann::json& value, T& out) {
        if (!value.is_number()) return "expected number, got " + jsonTypeName(value);
        out = value.get<T>();
        return std::nullopt;
    }
};

template <>
struct ArgumentDecoder<std::string> {
    static Error decode(const nlohmann::json& value, std::string& out) {
        if (!value.is_string()) return "expected string, got " + jsonTypeName(value);
        out = value.get<std::string>();
        return std::nullopt;
    }
};

// Any JSON value, taken as it is.
template <>
struct ArgumentDecoder<nlohmann::json> {
    static Error decode(const nlohmann::json& value, nlohmann::json& out) {
        out = value;
        return std::nullopt;
    }
};

template <class T>
struct ArgumentDecoder<std::vector<T>> {
    static Error decode(const nlohmann::json& value, std::vector<T>& out) {
        out.clear();
        if (value.is_null()) return std::nullopt;
        if (!value.is_array()) return "expected array, got " + jsonTypeName(value);
        out.resize(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            if (auto error = decodeArgument(value[i], out[i]))
                return "element " + std::to_string(i + 1) + ": " + *error;
        }
        return std::nullopt;
    }
};

template <JsonRecord T>
requires(!std::integral<T> && !std::floating_point<T> &&
         !std::same_as<T, nlohmann::json>) struct ArgumentDecoder<T> {
    static Error decode(const nlohmann::json& value, T& out) {
        if (!value.is_object()) return "expected object, got " + jsonTypeName(value);
        out = T{};
        try {
            from_json(value, out);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::nullopt;
    }
};

// For a record's from_json: reads one key into its field with the same rules
// as an argument. A missing key (or null, for a field that is not a list)
// leaves the field as it is; extra keys are never looked at.
template <class T>
void readField(const nlohmann::json& record, const char* key, T& field) {
    auto it = record.find(key);
    if (it == record.end()) return;
    if (it->is_null()) {
        if constexpr (requires { field.clear(); }) field.clear();
        return;
    }
    if (auto error = decodeArgument(*it, field))
        throw ArgumentError(std::string(key) + ": " + *error);
}

}  // namespace tessel
