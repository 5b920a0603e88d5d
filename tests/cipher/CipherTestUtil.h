#pragma once
// Small helpers shared by the cipher tests.
#include <cstdint>
#include <string>

#include "platform/Bytes.h"

inline TBytes Hex(const std::string& hex) {
    TBytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const TBytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}
