/*
 * Hex encoding and decoding. The two encoders share one loop and differ only in their digit table.
 * The decoders differ in strictness: NewHexToBytes refuses odd lengths, while HexToBytes ignores a
 * last unpaired character. Both refuse text longer than kHexMaxDecodeLength before they allocate
 * anything.
 */
#include "platform/Hex.h"

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsHexDigits(std::string_view text, size_t minDigits, size_t maxDigits) {
    // The length is checked before any character. An empty text passes when minDigits is 0.
    if (text.size() < minDigits || text.size() > maxDigits) return false;
    for (char c : text)
        if (HexDigitValue(c) < 0) return false;
    return true;
}

namespace {

const char* const kHexTooLong = "Hex text too long";

std::string BytesToHexWith(const TBytes& bytes, const char* digits) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // The high nibble comes first: byte 0x3C gives '3' then 'c' or 'C'.
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0F]);
    }
    return text;
}

}  // namespace

std::string NewBytesToHex(const TBytes& bytes) { return BytesToHexWith(bytes, "0123456789abcdef"); }

std::string BytesToHex(const TBytes& bytes) { return BytesToHexWith(bytes, "0123456789ABCDEF"); }

TBytes NewHexToBytes(const std::string& text) {
    // The length check comes first, so text that is both too long and odd reports "too long".
    if (text.size() > kHexMaxDecodeLength) throw EHexArgumentError(kHexTooLong);
    if (text.size() % 2 != 0) throw EHexArgumentError("Hex string has an odd length");
    TBytes bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = HexDigitValue(text[2 * i]);
        int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) throw EHexArgumentError("Invalid hex character in \"" + text.substr(2 * i, 2) + "\"");
        // For the pair "a7", high is 10 and low is 7, giving 0xA7.
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

TBytes HexToBytes(const std::string& text) {
    if (text.size() > kHexMaxDecodeLength) throw EHexConvertError(kHexTooLong);
    // For "ABC" one byte is made from "AB"; the 'C' is never read, so even a non-hex last
    // character passes.
    TBytes bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = HexDigitValue(text[2 * i]);
        int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            throw EHexConvertError("'" + text.substr(2 * i, 2) + "' is not a valid hexadecimal value");
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}
