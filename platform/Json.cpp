/*
 * Parses JSON text without exceptions and walks dotted paths through it. JsonFind treats each
 * segment as a member name in an object or a decimal index in an array.
 */
#include "platform/Json.h"

namespace zd {

std::optional<Json> JsonParse(const std::string& text) {
    // With allow_exceptions false, malformed text yields a discarded value instead of throwing.
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

const Json* JsonFind(const Json& root, const std::string& path) {
    const Json* node = &root;
    size_t start = 0;
    // The condition uses <=, so an empty path is one empty step: the member "" of an object. A
    // trailing dot adds an empty last step in the same way.
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (node->is_object()) {
            auto it = node->find(step);
            if (it == node->end()) return nullptr;
            node = &*it;
        } else if (node->is_array()) {
            // Only plain digits are accepted, so "-1" or "+1" fail. stoul's out_of_range on huge
            // numbers is caught below. For example, "a.0.b" on {"a":[{"b":1}]} reaches 1.
            if (step.empty() || step.find_first_not_of("0123456789") != std::string::npos) return nullptr;
            size_t index = 0;
            try {
                index = std::stoul(step);
            } catch (const std::exception&) {
                return nullptr;
            }
            if (index >= node->size()) return nullptr;
            node = &(*node)[index];
        } else {
            return nullptr;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return node;
}

}  // namespace zd
