/*
 * Converts between bytes and standard Base64. Encoding packs each three bytes into a 24-bit number
 * and emits four 6-bit digits, with "=" for missing bytes, then optionally splits the result into
 * CR LF lines. Decoding first drops CR and LF, checks that the length is a multiple of four, and
 * unpacks each group of four, recognising padding only in the last group.
 */
#include "platform/Base64.h"

#include <cstdint>

namespace zd {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::optional<TBytes> Fail(TBase64Error reason, TBase64Error* error) {
    if (error) *error = reason;
    return std::nullopt;
}

}  // namespace

// For example {0x4D} gives n = 0x4D0000, whose digits 19 and 16 become "TQ", then "==".
std::string Base64Encode(const TBytes& data, size_t lineLength) {
    std::string flat;
    flat.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t n = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < data.size()) n |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) n |= data[i + 2];
        flat += kAlphabet[(n >> 18) & 63];
        flat += kAlphabet[(n >> 12) & 63];
        flat += i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=';
        flat += i + 2 < data.size() ? kAlphabet[n & 63] : '=';
    }
    // Text no longer than one line is returned unbroken, so there is never a break after the last
    // line.
    if (lineLength == 0 || flat.size() <= lineLength) return flat;
    std::string lines;
    // Reserves two characters for each CR LF; 100 characters in lines of 76 need one break.
    lines.reserve(flat.size() + flat.size() / lineLength * 2);
    for (size_t i = 0; i < flat.size(); i += lineLength) {
        if (i > 0) lines += "\r\n";
        lines.append(flat, i, lineLength);
    }
    return lines;
}

std::optional<TBytes> Base64Decode(const std::string& text, TBase64Error* error) {
    if (error) *error = TBase64Error::None;
    std::string flat;
    flat.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') flat += c;
    if (flat.size() % 4 != 0) return Fail(TBase64Error::BadLength, error);
    TBytes out;
    out.reserve(flat.size() / 4 * 3);
    for (size_t i = 0; i < flat.size(); i += 4) {
        const bool last = i + 4 == flat.size();
        int pad = 0;
        // "=" counts as padding only at the end of the last group; anywhere else DigitValue
        // returns -1 and decoding stops with BadCharacter.
        if (last && flat[i + 3] == '=') pad = flat[i + 2] == '=' ? 2 : 1;
        uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            // Padded positions count as zero digits.
            const int v = k >= 4 - pad ? 0 : DigitValue(flat[i + k]);
            if (v < 0) return Fail(TBase64Error::BadCharacter, error);
            n = (n << 6) | static_cast<uint32_t>(v);
        }
        out.push_back(static_cast<uint8_t>(n >> 16));
        // One "=" drops the last of the three bytes and two drop the last two.
        if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(n));
    }
    return out;
}

}  // namespace zd
