#pragma once
// Small text helpers of the platform layer.
#include <string>

namespace zd {

// text without leading and trailing blanks (space, tab, CR, LF).
inline std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace zd
