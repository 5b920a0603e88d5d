#pragma once
// TBigAmount: an arbitrary-precision signed integer for amounts in wei and token base
// units, built on TBigInteger. Values routinely exceed 2^63, so nothing here goes
// through a 64-bit integer.
//
// API (all operations are pure; a TBigAmount is an immutable value type):
//   Parse(text)            decimal text, or hexadecimal text after a "0x", "0X" or "$"
//                          prefix; an optional "-" comes first ("-0x10" is -16). No
//                          blanks, no "+", at least one digit. Anything else raises
//                          EBigAmountConvertError (the "conversion error" of callers),
//                          as does text longer than kMaxAmountTextLength (refused
//                          before any conversion, whose cost grows with the square of
//                          the length).
//   FromDouble(value)      the integer of a double under the process-wide rounding mode
//                          (below); exact for every finite double (1e30 gives
//                          1000000000000000019884624838656). NaN and infinities raise
//                          EBigAmountConvertError.
//   FromInt(v), FromUInt64(v), FromBigInteger(v), FromBytesUnsigned(bytes)   exact constructions.
//   Add, Subtract, Multiply (also by an int64), Abs, Negate, CompareTo and the
//   comparison operators, Sign, IsZero.
//   ToDouble()             the nearest double (ties to even), as a correctly rounded
//                          conversion; beyond the double range it gives +-infinity.
//   ToHex()                upper-case hexadecimal digits without prefix and without
//                          leading zeros; zero gives "0"; a negative value gets "-".
//   ToString()             decimal text, "-" for negative values.
//   ToBytesUnsigned()      big-endian magnitude without leading zeros (zero: no bytes).
//   ToBigInteger()         the same value as a TBigInteger.
//   Infinite()             2^256 - 1.
//
// Rounding mode of FromDouble (process-wide, shared by every thread):
//   Truncate  toward zero (2.7 gives 2, -2.7 gives -2). The mode at start-up.
//   Round     the nearest integer; an exact half goes toward zero (2.5 gives 2,
//             2.75 gives 3, 0.5 gives 0, -2.5 gives -2).
// The Ethereum amount conversion switches the mode to Round for the rest of the process
// (SetRoundingMode); nothing switches it back, except ResetRoundingModeForTests, which
// exists only so that tests can start from the start-up state.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "crypto/ec/bigint/BigInteger.h"
#include "platform/Bytes.h"

namespace evm {

// Longest text Parse converts: far beyond any amount (a 256-bit value has 78 decimal
// digits, and the largest double in wei about 320).
inline constexpr size_t kMaxAmountTextLength = 1024;

// Raised for text that is not a number and for doubles that are not finite.
class EBigAmountConvertError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

enum class TRoundingMode { Truncate, Round };

class TBigAmount {
public:
    // Zero.
    TBigAmount();

    static TBigAmount Parse(const std::string& text);
    static TBigAmount FromDouble(double value);
    static TBigAmount FromInt(int64_t value);
    static TBigAmount FromUInt64(uint64_t value);
    static TBigAmount FromBigInteger(const TBigInteger& value);
    static TBigAmount FromBytesUnsigned(const TBytes& bytes);
    static TBigAmount Infinite();

    static TRoundingMode GetRoundingMode();
    static void SetRoundingMode(TRoundingMode mode);
    static void ResetRoundingModeForTests();

    TBigAmount Add(const TBigAmount& other) const;
    TBigAmount Subtract(const TBigAmount& other) const;
    TBigAmount Multiply(const TBigAmount& other) const;
    TBigAmount Multiply(int64_t factor) const;
    TBigAmount Abs() const;
    TBigAmount Negate() const;

    int CompareTo(const TBigAmount& other) const;
    int Sign() const;
    bool IsZero() const { return Sign() == 0; }

    double ToDouble() const;
    std::string ToHex() const;
    std::string ToString() const;
    TBytes ToBytesUnsigned() const;
    const TBigInteger& ToBigInteger() const { return FValue; }

    friend bool operator==(const TBigAmount& a, const TBigAmount& b) { return a.CompareTo(b) == 0; }
    friend bool operator!=(const TBigAmount& a, const TBigAmount& b) { return a.CompareTo(b) != 0; }
    friend bool operator<(const TBigAmount& a, const TBigAmount& b) { return a.CompareTo(b) < 0; }
    friend bool operator>(const TBigAmount& a, const TBigAmount& b) { return a.CompareTo(b) > 0; }
    friend bool operator<=(const TBigAmount& a, const TBigAmount& b) { return a.CompareTo(b) <= 0; }
    friend bool operator>=(const TBigAmount& a, const TBigAmount& b) { return a.CompareTo(b) >= 0; }

private:
    explicit TBigAmount(const TBigInteger& value);
    TBigInteger FValue;  // always initialised
};

}  // namespace evm
