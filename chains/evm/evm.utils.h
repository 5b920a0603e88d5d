#pragma once
// Hexadecimal and hash helpers of the EVM code, and the element types of the RLP encoder.
//
// Hex text written here is upper case ("0x" + two digits "0123456789ABCDEF" per byte).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "chains/evm/evm.h"
#include "platform/Bytes.h"

namespace evm {

// A variant value of the RLP encoder: empty, a 32-bit integer, a 64-bit integer, a
// double, a text, or an array of variants. The encoder takes empty, integer, text and
// array; a 64-bit integer or a double in a variant is a type it refuses.
class TVariant {
public:
    enum class TKind { Empty, Integer, Int64, Double, Text, Array };

    TVariant() = default;
    static TVariant Integer(int32_t v);
    static TVariant Int64(int64_t v);
    static TVariant Double(double v);
    static TVariant Text(std::string v);
    static TVariant Array(std::vector<TVariant> v);

    TKind Kind() const { return FKind; }
    int64_t AsInt() const { return FInt; }
    const std::string& AsText() const { return FText; }
    const std::vector<TVariant>& AsArray() const { return FArray; }

private:
    TKind FKind = TKind::Empty;
    int64_t FInt = 0;
    double FDouble = 0;
    std::string FText;
    std::vector<TVariant> FArray;
};

// An element of a mixed argument list: a value of a kind the helpers do not know, a
// 32-bit integer, a 64-bit integer, a text (UTF-8) or a variant.
struct TOtherKind {};
using TElement = std::variant<TOtherKind, int32_t, int64_t, std::string, TVariant>;

// Options of toHex for an amount.
enum TToHexOption : unsigned {
    padToEven = 1,  // an odd number of digits gets a "0" in front
    zeroAs0x0 = 2,  // zero is written "0" instead of no digits
    noPrefix = 4,   // no "0x" in front
};
using TToHexOptions = unsigned;

// "0x" + upper-case hex of buf.
std::string toHex(const TBytes& buf);
// prefix + upper-case hex of buf (the prefix alone for no bytes).
std::string toHex(const std::string& prefix, const TBytes& buf);
// str unchanged when isHex(str); otherwise "0x" + the hex of its UTF-8 bytes.
std::string toHex(const std::string& str);
std::string toHex(const char* str);
// Integers: "0x" + pad(upper-case hex digits of the two's-complement value), so 0 gives
// "0x" and 5 gives "0x05"; texts as above; every other kind the empty text.
std::string toHex(const TElement& val);
// An amount: no digits for zero ("0" with zeroAs0x0); otherwise its upper-case digits,
// a negative value written as Infinite minus its absolute value; "0x" in front unless
// noPrefix.
std::string toHex(const TBigAmount& Int, TToHexOptions options);

// isHex("0x", str).
bool isHex(const std::string& str);
// True when str starts with prefix (any letter case), has at least 2 characters, and
// every character after the prefix is a hex digit (nothing after it is fine).
bool isHex(const std::string& prefix, const std::string& str);

// Bytes of hex text: blanks trimmed, leading "0x" (any case) removed repeatedly, an odd
// length gets a "0" in front. A pair that is not hex raises EHexConvertError.
TBytes fromHex(const std::string& hex);

// Keccak-256 (padding byte 0x01; not FIPS 202 SHA3-256).
TBytes sha3(const TBytes& data);
TBytes sha256(const TBytes& data);
// RIPEMD-160 of SHA-256: the 20-byte hash of Bitcoin addresses.
TBytes hash160(const TBytes& data);

}  // namespace evm
