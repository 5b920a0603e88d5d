/*
 * Implements TBigAmount as a thin wrapper in which every result passes through the private
 * constructor, so an uninitialised TBigInteger from any operation becomes zero. Text, doubles,
 * 64-bit integers and big-endian bytes are converted in, and double, hexadecimal, decimal and byte
 * forms come out, while arithmetic and comparison are handed to TBigInteger. The only shared state
 * is the atomic rounding mode, which FromDouble reads once per call, so a concurrent
 * SetRoundingMode affects a whole conversion or none of it.
 */
#include "chains/evm/BigAmount.h"

#include <atomic>
#include <cctype>
#include <cmath>

namespace evm {

namespace {

// Atomic because the mode is process-wide and may be switched while other threads convert; it
// starts as Truncate.
std::atomic<TRoundingMode> gRoundingMode{TRoundingMode::Truncate};

}  // namespace

TBigAmount::TBigAmount() : FValue(TBigInteger::Zero()) {}

// Keeps the invariant that FValue is always initialised: an uninitialised argument is taken as
// zero.
TBigAmount::TBigAmount(const TBigInteger& value) : FValue(value.GetIsInitialized() ? value : TBigInteger::Zero()) {}

// Sign, then prefix, then digits are consumed in that order, so "-0x10" gives -16 while "0x-10"
// fails the digit check. A lone "-" or "0x" leaves no digits and fails.
TBigAmount TBigAmount::Parse(const std::string& text) {
    if (text.size() > kMaxAmountTextLength)
        throw EBigAmountConvertError("Integer text too long (" + std::to_string(text.size()) + " characters)");
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    int radix = 10;
    if (text.compare(pos, 2, "0x") == 0 || text.compare(pos, 2, "0X") == 0) {
        radix = 16;
        pos += 2;
    } else if (pos < text.size() && text[pos] == '$') {
        radix = 16;
        pos += 1;
    }
    std::string digits = text.substr(pos);
    if (digits.empty()) throw EBigAmountConvertError("'" + text + "' is not a valid integer value");
    // Every character is checked before TBigInteger::Create, so blanks, "+" and a second "-" are
    // refused here rather than handed to the conversion.
    for (char c : digits) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool ok = radix == 16 ? std::isxdigit(u) != 0 : (c >= '0' && c <= '9');
        if (!ok) throw EBigAmountConvertError("'" + text + "' is not a valid integer value");
    }
    TBigInteger value = TBigInteger::Create(digits, radix);
    return TBigAmount(negative ? value.Negate() : value);
}

TBigAmount TBigAmount::FromDouble(double value) {
    if (!std::isfinite(value)) throw EBigAmountConvertError("Invalid floating-point value for an integer");
    const bool negative = std::signbit(value);
    const double a = std::fabs(value);
    const bool round = gRoundingMode.load() == TRoundingMode::Round;

    if (a < 1.0) {
        // Only the rounding mode decides: a half (0.5) goes toward zero.
        const int64_t m = (round && a > 0.5) ? 1 : 0;
        return FromInt(negative ? -m : m);
    }

    // a = mant * 2^(exp - 53) with mant a 53-bit integer and exp >= 1.
    int exp = 0;
    // frexp gives frac in [0.5, 1), so mant lies in [2^52, 2^53) and is exact; for 2.75, frac is
    // 0.6875 and exp is 2.
    const double frac = std::frexp(a, &exp);
    const uint64_t mant = static_cast<uint64_t>(std::ldexp(frac, 53));
    TBigInteger magnitude;
    // Here a >= 2^52 has no fractional bits, so the mantissa is only shifted: 2^60 gives frac 0.5,
    // exp 61, mant 2^52, shifted left by 8.
    if (exp >= 53) {
        magnitude = TBigInteger::ValueOf(static_cast<int64_t>(mant)).ShiftLeft(exp - 53);
    } else {
        const int shift = 53 - exp;  // 1..52
        uint64_t whole = mant >> shift;
        const uint64_t fraction = mant & ((uint64_t{1} << shift) - 1);
        // For 2.75 under Round: shift 51, whole 2, fraction 0.75*2^51, above half (2^50), so 3.
        // For 2.5 the fraction equals half and whole stays 2.
        const uint64_t half = uint64_t{1} << (shift - 1);
        if (round && fraction > half) ++whole;
        magnitude = TBigInteger::ValueOf(static_cast<int64_t>(whole));
    }
    return TBigAmount(negative ? magnitude.Negate() : magnitude);
}

TBigAmount TBigAmount::FromInt(int64_t value) { return TBigAmount(TBigInteger::ValueOf(value)); }

// Goes through bytes rather than ValueOf so that values above INT64_MAX stay positive: 2^64-1
// becomes eight 0xFF bytes, most significant first, and so 18446744073709551615.
TBigAmount TBigAmount::FromUInt64(uint64_t value) {
    TBytes bytes(8);
    for (int i = 7; i >= 0; --i, value >>= 8) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(value & 0xFF);
    return FromBytesUnsigned(bytes);
}

TBigAmount TBigAmount::FromBigInteger(const TBigInteger& value) { return TBigAmount(value); }

// Bytes are an unsigned big-endian magnitude; no bytes give zero, matching what ToBytesUnsigned
// returns for zero.
TBigAmount TBigAmount::FromBytesUnsigned(const TBytes& bytes) {
    return TBigAmount(bytes.empty() ? TBigInteger::Zero() : TBigInteger::Create(1, bytes));
}

TBigAmount TBigAmount::Infinite() {
    return Parse("0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
}

TRoundingMode TBigAmount::GetRoundingMode() { return gRoundingMode.load(); }

void TBigAmount::SetRoundingMode(TRoundingMode mode) { gRoundingMode.store(mode); }

void TBigAmount::ResetRoundingModeForTests() { gRoundingMode.store(TRoundingMode::Truncate); }

TBigAmount TBigAmount::Add(const TBigAmount& other) const { return TBigAmount(FValue.Add(other.FValue)); }

TBigAmount TBigAmount::Subtract(const TBigAmount& other) const { return TBigAmount(FValue.Subtract(other.FValue)); }

TBigAmount TBigAmount::Multiply(const TBigAmount& other) const { return TBigAmount(FValue.Multiply(other.FValue)); }

TBigAmount TBigAmount::Multiply(int64_t factor) const {
    return TBigAmount(FValue.Multiply(TBigInteger::ValueOf(factor)));
}

TBigAmount TBigAmount::Abs() const { return TBigAmount(FValue.Abs()); }

TBigAmount TBigAmount::Negate() const { return TBigAmount(FValue.Negate()); }

int TBigAmount::CompareTo(const TBigAmount& other) const { return FValue.CompareTo(other.FValue); }

int TBigAmount::Sign() const { return FValue.GetSignValue(); }

double TBigAmount::ToDouble() const {
    const TBigInteger magnitude = FValue.Abs();
    const int32_t bits = magnitude.GetBitLength();
    double result;
    if (bits <= 64) {
        // The integer-to-double conversion rounds to nearest, ties to even.
        result = static_cast<double>(static_cast<uint64_t>(magnitude.GetInt64Value()));
    } else {
        // Keep the top 64 bits and fold every lower bit into a sticky bit: with 11 bits
        // below the 53 kept ones, that decides the rounding exactly like the full value.
        const int32_t drop = bits - 64;
        // For 2^70 + 1: 71 bits, drop 7, top 2^63; the lowest set bit (0) is below 7, so top gets
        // the sticky 1, the conversion still rounds to 2^63, and ldexp gives 2^70.
        uint64_t top = static_cast<uint64_t>(magnitude.ShiftRight(drop).GetInt64Value());
        if (magnitude.GetLowestSetBit() < drop) top |= 1;
        result = std::ldexp(static_cast<double>(top), drop);
    }
    // A zero magnitude has no bits and gives +0.0.
    return FValue.GetSignValue() < 0 ? -result : result;
}

std::string TBigAmount::ToHex() const {
    std::string digits = FValue.Abs().ToString(16);
    // TBigInteger writes at least two digits ("01"); the amount text has no leading zeros.
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return FValue.GetSignValue() < 0 ? "-" + digits : digits;
}

std::string TBigAmount::ToString() const { return FValue.ToString(10); }

TBytes TBigAmount::ToBytesUnsigned() const {
    // Zero is answered without the conversion, so it always yields no bytes.
    if (FValue.GetSignValue() == 0) return {};
    return FValue.Abs().ToByteArrayUnsigned();
}

}  // namespace evm
