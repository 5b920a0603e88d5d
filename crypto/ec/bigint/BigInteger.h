#pragma once
// Arbitrary-precision signed integer: an immutable value type.
//
// A TBigInteger is a small record (sign, shared word array, caches) that is copied
// freely; the word array (most significant word first) is shared between copies and
// never written after the value is built. Bit length, bit count and the Montgomery
// quote are cached per copy. A default-constructed value is "uninitialised": it acts
// as zero in arithmetic, GetIsInitialized() is false and ToString() gives "Nil".
//
// Nothing here runs in constant time.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bytes.h"

class IRandom;

class TBigInteger {
public:
    // An uninitialised value (see above).
    TBigInteger() = default;

    // ---- class start-up ----------------------------------------------------------
    // Builds the class constants (small values, radix powers, prime tables, random
    // source). Safe to call more than once; every entry point calls it lazily.
    static void Boot();

    // ---- construction ------------------------------------------------------------
    static TBigInteger ValueOf(int64_t value);
    // sign * (bytes read as a big-endian unsigned number); sign must be -1, 0 or 1.
    static TBigInteger Create(int32_t sign, const TBytes& bytes);
    static TBigInteger Create(int32_t sign, const TBytes& bytes, int32_t offset, int32_t length);
    static TBigInteger Create(int32_t sign, const uint8_t* bytes, size_t length);
    // Text in radix 2, 8, 10 or 16, optionally with a leading "-".
    static TBigInteger Create(const std::string& str, int32_t radix);
    // Decimal text.
    static TBigInteger Create(const std::string& str);
    // Two's-complement big-endian bytes.
    static TBigInteger Create(const TBytes& bytes);
    static TBigInteger Create(const TBytes& bytes, int32_t offset, int32_t length);
    // Uniformly random in [0, 2^sizeInBits), drawn with random->NextBytes.
    static TBigInteger Create(int32_t sizeInBits, const std::shared_ptr<IRandom>& random);
    // Random probable prime of exactly bitLength bits.
    static TBigInteger Create(int32_t bitLength, int32_t certainty, const std::shared_ptr<IRandom>& random);
    static TBigInteger ProbablePrime(int32_t bitLength, const std::shared_ptr<IRandom>& random);
    // Create(sizeInBits, class random source).
    static TBigInteger Arbitrary(int32_t sizeInBits);
    // From a word array, most significant word first.
    static TBigInteger Create(int32_t signum, const std::vector<uint32_t>& mag, bool checkMag);

    // Shared class constants.
    static const TBigInteger& Zero();
    static const TBigInteger& One();
    static const TBigInteger& Two();
    static const TBigInteger& Three();
    static const TBigInteger& Four();
    static const TBigInteger& Ten();

    // ---- reading -----------------------------------------------------------------
    int32_t GetSignValue() const { return Fsign; }
    bool GetIsInitialized() const { return FIsInitialized; }
    int32_t GetBitLength() const;
    int32_t GetBitCount() const;
    int32_t GetLowestSetBit() const;
    bool TestBit(int32_t n) const;
    bool IsEven() const;
    int32_t GetInt32Value() const;  // low 32 bits of the two's-complement value
    int64_t GetInt64Value() const;  // low 64 bits of the two's-complement value
    // Magnitude words, most significant first (empty for zero).
    std::vector<uint32_t> GetMagnitude() const;
    // Number of magnitude words, and the words themselves LEAST significant first
    // (the word-array order of TNat); nullptr for zero.
    int32_t GetMagnitudeLength() const { return Flen; }
    const uint32_t* GetWordsLE() const { return Fbuf.get(); }

    // ---- comparison and hashing --------------------------------------------------
    int32_t CompareTo(const TBigInteger& value) const;
    bool Equals(const TBigInteger& other) const;
    bool IsEqualMagnitude(const TBigInteger& x) const;
    int32_t GetHashCode() const;
    TBigInteger Max(const TBigInteger& value) const;
    TBigInteger Min(const TBigInteger& value) const;

    friend bool operator==(const TBigInteger& a, const TBigInteger& b) { return a.Equals(b); }
    friend bool operator!=(const TBigInteger& a, const TBigInteger& b) { return !a.Equals(b); }
    friend bool operator<(const TBigInteger& a, const TBigInteger& b) { return a.CompareTo(b) < 0; }
    friend bool operator>(const TBigInteger& a, const TBigInteger& b) { return a.CompareTo(b) > 0; }
    friend bool operator<=(const TBigInteger& a, const TBigInteger& b) { return a.CompareTo(b) <= 0; }
    friend bool operator>=(const TBigInteger& a, const TBigInteger& b) { return a.CompareTo(b) >= 0; }

    // ---- bit operations (two's-complement semantics) -----------------------------
    TBigInteger ShiftLeft(int32_t n) const;
    TBigInteger ShiftRight(int32_t n) const;
    TBigInteger And(const TBigInteger& value) const;
    TBigInteger Or(const TBigInteger& value) const;
    TBigInteger Xor(const TBigInteger& value) const;
    TBigInteger AndNot(const TBigInteger& value) const;
    TBigInteger Not() const;
    TBigInteger Negate() const;
    TBigInteger Abs() const;
    TBigInteger Inc() const;
    TBigInteger SetBit(int32_t n) const;
    TBigInteger ClearBit(int32_t n) const;
    TBigInteger FlipBit(int32_t n) const;
    // Copy with a private word array.
    TBigInteger Clone() const;
    // Copy with every cache filled (bit length, bit count, and the Montgomery quote of a
    // positive odd value). Constants shared between threads are built with it: reading a
    // cache then never writes, so no thread can see one half-written.
    TBigInteger Completed() const;

    // ---- arithmetic --------------------------------------------------------------
    TBigInteger Add(const TBigInteger& value) const;
    TBigInteger Subtract(const TBigInteger& n) const;
    TBigInteger Multiply(const TBigInteger& val) const;
    TBigInteger Square() const;
    TBigInteger Divide(const TBigInteger& val) const;   // rounds toward zero
    TBigInteger Remainder(const TBigInteger& n) const;  // sign of self
    std::array<TBigInteger, 2> DivideAndRemainder(const TBigInteger& val) const;
    TBigInteger Mod(const TBigInteger& m) const;         // in [0, m)
    TBigInteger ModInverse(const TBigInteger& m) const;  // in [0, m)
    TBigInteger ModPow(const TBigInteger& e, const TBigInteger& m) const;
    TBigInteger Pow(int32_t exp) const;
    TBigInteger Gcd(const TBigInteger& value) const;

    // ---- primality ---------------------------------------------------------------
    bool IsProbablePrime(int32_t certainty) const;
    bool IsProbablePrime(int32_t certainty, bool randomlySelected) const;
    TBigInteger NextProbablePrime() const;
    static int32_t Jacobi(const TBigInteger& a, const TBigInteger& b);

    // ---- conversions -------------------------------------------------------------
    TBytes ToByteArray() const;                 // minimal two's complement, big-endian
    TBytes ToByteArrayUnsigned() const;         // minimal unsigned, big-endian
    std::string ToString(int32_t radix) const;  // radix 2, 8, 10, 16; lower case
    std::string ToString() const;               // radix 10

private:
    friend struct TBigIntegerImpl;

    // Shared, never-written magnitude words, least significant first; Flen words are
    // used and the top one is non-zero (leading zero words are dropped by lowering Flen).
    std::shared_ptr<const uint32_t[]> Fbuf;
    int32_t Flen = 0;
    int32_t Fsign = 0;
    mutable int32_t FnBits = 0;
    mutable int32_t FnBitLength = 0;
    mutable uint32_t FmQuote = 0;
    bool FIsInitialized = false;
};
