/*
 * Implements the BIP173 checksum: the human-readable part is expanded into 5-bit values, the data
 * values are appended, and everything goes through the polymod. Creating a checksum appends six
 * zeros and XORs the result with 1, so that verifying hrp, data and checksum together gives
 * exactly 1. ConvertBits regroups bit widths separately through a shifting accumulator.
 */
#include "platform/Bech32.h"

#include <stdexcept>

namespace zd {

// Linear search of the alphabet; upper-case letters are not in it and give -1.
int Bech32CharValue(char c) {
    for (int i = 0; i < 32; ++i)
        if (kBech32Alphabet[i] == c) return i;
    return -1;
}

uint32_t Bech32Polymod(const TBytes& values) {
    static constexpr uint32_t kGenerator[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    uint32_t chk = 1;
    for (uint8_t v : values) {
        // The top 5 bits of the 30-bit state, which are shifted out next, choose which generator
        // constants are folded back in.
        uint32_t top = chk >> 25;
        chk = ((chk & 0x1ffffff) << 5) ^ v;
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1) chk ^= kGenerator[i];
    }
    return chk;
}

// For "bc" (0x62, 0x63) this gives {3, 3, 0, 2, 3}.
TBytes Bech32HrpExpand(const std::string& hrp) {
    TBytes out;
    out.reserve(hrp.size() * 2 + 1);
    for (char c : hrp) out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) >> 5));
    out.push_back(0);
    for (char c : hrp) out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) & 31));
    return out;
}

bool Bech32VerifyChecksum(const std::string& hrp, const TBytes& values) {
    TBytes all = Bech32HrpExpand(hrp);
    all.insert(all.end(), values.begin(), values.end());
    return Bech32Polymod(all) == 1;
}

TBytes Bech32CreateChecksum(const std::string& hrp, const TBytes& data) {
    TBytes all = Bech32HrpExpand(hrp);
    all.insert(all.end(), data.begin(), data.end());
    // The six zeros stand where the checksum will go.
    all.insert(all.end(), 6, 0);
    uint32_t mod = Bech32Polymod(all) ^ 1;
    TBytes checksum(6);
    // The 30-bit value is split into six 5-bit values, most significant first (a shift of 25 for
    // the first).
    for (int i = 0; i < 6; ++i) checksum[i] = static_cast<uint8_t>((mod >> (5 * (5 - i))) & 31);
    return checksum;
}

std::string Bech32Encode(const std::string& hrp, const TBytes& data) {
    TBytes checksum = Bech32CreateChecksum(hrp, data);
    std::string text = hrp + "1";
    for (uint8_t v : data) {
        if (v >= 32) throw std::invalid_argument("Bech32Encode: value above 31");
        text.push_back(kBech32Alphabet[v]);
    }
    for (uint8_t v : checksum) text.push_back(kBech32Alphabet[v]);
    return text;
}

std::optional<TBytes> ConvertBits(const TBytes& data, int fromBits, int toBits, bool pad, TConvertBitsError* error) {
    auto fail = [&](TConvertBitsError e) -> std::optional<TBytes> {
        if (error) *error = e;
        return std::nullopt;
    };
    if (error) *error = TConvertBitsError::None;
    uint64_t acc = 0;
    int bits = 0;
    // For example 31 when toBits is 5.
    const uint64_t maxOut = (uint64_t{1} << toBits) - 1;
    TBytes out;
    for (uint8_t value : data) {
        if ((value >> fromBits) != 0) return fail(TConvertBitsError::InvalidValue);
        // The 32-bit mask is enough because fewer than toBits + fromBits bits are ever pending.
        acc = ((acc << fromBits) | value) & 0xFFFFFFFFull;  // only the pending bits matter
        bits += fromBits;
        while (bits >= toBits) {
            bits -= toBits;
            out.push_back(static_cast<uint8_t>((acc >> bits) & maxOut));
        }
    }
    if (pad) {
        // The leftover bits are aligned left: one byte 0xFF with 8 to 5 gives 31, then (0xFF << 2)
        // & 31 = 28.
        if (bits > 0) out.push_back(static_cast<uint8_t>((acc << (toBits - bits)) & maxOut));
    } else if (bits >= fromBits || ((acc << (toBits - bits)) & maxOut) != 0) {
        return fail(TConvertBitsError::InvalidPadding);
    }
    return out;
}

}  // namespace zd
