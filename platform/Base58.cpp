#include "platform/Base58.h"

#include <array>
#include <cmath>

namespace zd {

namespace {

// Digit value of each byte, -1 outside the alphabet.
const std::array<int8_t, 256>& DigitTable() {
    static const std::array<int8_t, 256> table = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 58; ++i) t[static_cast<uint8_t>(kBase58Alphabet[i])] = static_cast<int8_t>(i);
        return t;
    }();
    return table;
}

}  // namespace

std::string Base58Encode(const TBytes& data) {
    size_t zeros = 0;
    while (zeros < data.size() && data[zeros] == 0) ++zeros;
    // Little-endian base-58 digits of the number: each byte multiplies them by 256.
    std::vector<uint8_t> digits;
    digits.reserve(data.size() * 138 / 100 + 1);
    for (size_t i = zeros; i < data.size(); ++i) {
        unsigned carry = data[i];
        for (uint8_t& digit : digits) {
            carry += static_cast<unsigned>(digit) << 8;
            digit = static_cast<uint8_t>(carry % 58);
            carry /= 58;
        }
        while (carry > 0) {
            digits.push_back(static_cast<uint8_t>(carry % 58));
            carry /= 58;
        }
    }
    std::string text;
    text.reserve(zeros + digits.size());  // no reallocation leaves copies behind
    text.assign(zeros, '1');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) text.push_back(kBase58Alphabet[*it]);
    // The digits may be those of a secret key (Solana's private key text).
    ZeroBytes(digits);
    return text;
}

size_t Base58MaxTextLength(size_t bytes) {
    // Each character carries log2(58) bits: ceil(8 * bytes / log2(58)) digits at most.
    return static_cast<size_t>(std::ceil(static_cast<double>(bytes) * 8.0 / std::log2(58.0)));
}

bool IsBase58Alphabet(const std::string& text) {
    const auto& table = DigitTable();
    for (char c : text)
        if (table[static_cast<uint8_t>(c)] < 0) return false;
    return true;
}

bool IsPlausibleBase58(const std::string& text, size_t bytes) {
    return text.size() >= bytes && text.size() <= Base58MaxTextLength(bytes) && IsBase58Alphabet(text);
}

std::optional<TBytes> Base58Decode(const std::string& text, char* badChar, TBase58Error* error) {
    const auto& table = DigitTable();
    if (error) *error = TBase58Error::None;
    // The alphabet first, so a bad character is reported as such whatever the length;
    // then the length, before any quadratic work.
    for (char c : text) {
        if (table[static_cast<uint8_t>(c)] < 0) {
            if (badChar) *badChar = c;
            if (error) *error = TBase58Error::InvalidCharacter;
            return std::nullopt;
        }
    }
    if (text.size() > kBase58MaxDecodeLength) {
        if (error) *error = TBase58Error::TooLong;
        return std::nullopt;
    }
    size_t ones = 0;
    while (ones < text.size() && text[ones] == '1') ++ones;
    // Little-endian bytes of the number: each digit multiplies them by 58.
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size());
    for (size_t i = ones; i < text.size(); ++i) {
        unsigned carry = static_cast<unsigned>(table[static_cast<uint8_t>(text[i])]);
        for (uint8_t& byte : bytes) {
            carry += static_cast<unsigned>(byte) * 58;
            byte = static_cast<uint8_t>(carry & 0xFF);
            carry >>= 8;
        }
        while (carry > 0) {
            bytes.push_back(static_cast<uint8_t>(carry & 0xFF));
            carry >>= 8;
        }
    }
    TBytes result;
    result.reserve(ones + bytes.size());
    result.assign(ones, 0);
    result.insert(result.end(), bytes.rbegin(), bytes.rend());
    ZeroBytes(bytes);
    return result;
}

}  // namespace zd
