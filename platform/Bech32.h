#pragma once
// Bech32 (BIP173): the checksummed base-32 text of SegWit addresses, as a general codec.
// Text is handled in lower case only; callers that accept upper case lower it first.
// Bech32m (BIP350) is a different checksum constant and is not accepted here.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Bytes.h"

namespace zd {

inline constexpr const char* kBech32Alphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// 5-bit value of a character of the alphabet (lower case only), -1 for any other.
int Bech32CharValue(char c);

// The BIP173 checksum polynomial over 5-bit values (a 30-bit result).
uint32_t Bech32Polymod(const TBytes& values);

// The human-readable part expanded for the checksum: the high 3 bits of each character,
// one 0, then the low 5 bits of each character.
TBytes Bech32HrpExpand(const std::string& hrp);

// Whether hrp and the 5-bit values (data followed by the 6 checksum values) carry a
// valid Bech32 checksum (polymod equal to 1).
bool Bech32VerifyChecksum(const std::string& hrp, const TBytes& values);

// The 6 checksum values of hrp and data.
TBytes Bech32CreateChecksum(const std::string& hrp, const TBytes& data);

// hrp + "1" + data and checksum as characters. Data values must be below 32.
std::string Bech32Encode(const std::string& hrp, const TBytes& data);

// Regrouping of bit groups (BIP173 convertbits), e.g. 8-bit bytes to 5-bit values and back.
enum class TConvertBitsError { None, InvalidValue, InvalidPadding };
// The regrouped values; on failure nullopt and the reason in error: a value not below
// 2^fromBits is InvalidValue; without pad, leftover bits of fromBits or more, or
// leftover bits that are not zero, are InvalidPadding. With pad the leftover bits are
// emitted left-aligned in one more value.
std::optional<TBytes> ConvertBits(const TBytes& data, int fromBits, int toBits, bool pad,
                                  TConvertBitsError* error = nullptr);

}  // namespace zd
