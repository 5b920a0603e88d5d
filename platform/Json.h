#pragma once
// JSON answers of the remote services: parsing that never throws, and lookup of a value
// by a dotted path ("tx.hash", "result.status", "value.blockhash"; a segment that is a
// number indexes an array) with or without a default.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zd {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The parsed text, or nullopt when it is not one complete JSON value.
std::optional<Json> JsonParse(const std::string& text);

// The value at the dotted path, or nullptr when a step is missing (an absent member, an
// index past the end, a step into a value that is neither object nor array).
const Json* JsonFind(const Json& root, const std::string& path);

// The value at the path converted to T, or nullopt when it is absent or of another type
// (a number is not read as a string, nor a string as a number).
template <class T>
std::optional<T> JsonGet(const Json& root, const std::string& path) {
    const Json* value = JsonFind(root, path);
    if (value == nullptr) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!value->is_string()) return std::nullopt;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value->is_boolean()) return std::nullopt;
    } else if constexpr (std::is_integral_v<T>) {
        if (!value->is_number_integer()) return std::nullopt;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value->is_number()) return std::nullopt;
    }
    try {
        return value->get<T>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// The same with a default for an absent value or one of another type.
template <class T>
T JsonGet(const Json& root, const std::string& path, T defaultValue) {
    std::optional<T> value = JsonGet<T>(root, path);
    return value ? *value : defaultValue;
}

inline std::string JsonGet(const Json& root, const std::string& path, const char* defaultValue) {
    return JsonGet<std::string>(root, path, std::string(defaultValue));
}

}  // namespace zd
