#pragma once
// Hexadecimal text of byte arrays: the one codec every layer uses.
#include <cstdint>
#include <stdexcept>
#include <string>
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

// Two lower-case hex digits per byte; empty for empty input.
std::string NewBytesToHex(const TBytes& bytes);

// One byte per pair of hex digits (either case); empty for empty text.
// Odd length or a non-hex character raises EHexArgumentError.
TBytes NewHexToBytes(const std::string& text);

// Two upper-case hex digits per byte.
std::string BytesToHex(const TBytes& bytes);

// Length(text)/2 bytes read pairwise from the start (either case); a last unpaired
// character is ignored; a pair that is not two hex digits raises EHexConvertError.
TBytes HexToBytes(const std::string& text);
