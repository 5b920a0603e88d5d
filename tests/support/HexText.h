#pragma once
// Hex text of byte strings, for test vectors: Hex("00ff") -> {0x00, 0xff}, ToHex back in
// lower case. A trailing odd digit is ignored.
#include <cstdint>
#include <string>

#include "platform/Bytes.h"

inline TBytes Hex(const std::string& hex) {
    TBytes out(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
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
