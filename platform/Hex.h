#pragma once
// Hexadecimal text of byte arrays: the one codec every layer uses.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bytes.h"

// Raised by NewHexToBytes for an odd length or a character that is not a hex digit.
class EHexArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Raised by HexToBytes for a pair that is not two hex digits.
class EHexConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Value of one hex digit (either case), or -1 for any other character.
int HexDigitValue(char c);

// Longest text the decoders below work on (16 MiB of bytes): far beyond any key, hash or
// transaction; longer text is refused with the decoder's error before any work.
inline constexpr size_t kHexMaxDecodeLength = size_t{32} << 20;

// Whether text is minDigits to maxDigits hex digits (either case) and nothing else: the
// cheap check of a hash or amount field of a service answer before it is used.
bool IsHexDigits(std::string_view text, size_t minDigits, size_t maxDigits);

// Two lower-case hex digits per byte; empty for empty input.
std::string NewBytesToHex(const TBytes& bytes);

// One byte per pair of hex digits (either case); empty for empty text.
// Odd length, a non-hex character or text longer than kHexMaxDecodeLength raises
// EHexArgumentError.
TBytes NewHexToBytes(const std::string& text);

// Two upper-case hex digits per byte.
std::string BytesToHex(const TBytes& bytes);

// Length(text)/2 bytes read pairwise from the start (either case); a last unpaired
// character is ignored; a pair that is not two hex digits, or text longer than
// kHexMaxDecodeLength, raises EHexConvertError.
TBytes HexToBytes(const std::string& text);
