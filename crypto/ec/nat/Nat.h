#pragma once
// Unsigned arithmetic on word arrays of any length given by the caller.
//
// A word array holds 32-bit words, least significant word first. Functions never
// resize: the caller provides every result. Additions return the carry (0/1),
// subtractions the borrow as 0 or -1 so callers can add it into a signed carry.
// Nothing here is constant time.
#include <cstdint>
#include <vector>

#include "crypto/ec/bigint/BigInteger.h"

class TNat {
public:
    static uint32_t Add(int32_t len, const uint32_t* x, const uint32_t* y, uint32_t* z);
    static uint32_t AddBothTo(int32_t len, const uint32_t* x, const uint32_t* y, uint32_t* z);
    static uint32_t AddTo(int32_t len, const uint32_t* x, uint32_t* z);
    static uint32_t AddTo(int32_t len, const uint32_t* x, int32_t xOff, uint32_t* z, int32_t zOff, uint32_t cIn);
    static uint32_t Add33To(int32_t len, uint32_t x, uint32_t* z);
    static uint32_t AddWordAt(int32_t len, uint32_t x, uint32_t* z, int32_t zPos);
    static uint32_t AddWordTo(int32_t len, uint32_t x, uint32_t* z);
    static int32_t Sub33From(int32_t len, uint32_t x, uint32_t* z);
    static int32_t Sub(int32_t len, const uint32_t* x, const uint32_t* y, uint32_t* z);
    static int32_t SubFrom(int32_t len, const uint32_t* x, uint32_t* z);
    static int32_t SubFrom(int32_t len, const uint32_t* x, int32_t xOff, uint32_t* z, int32_t zOff);
    // z = x + 1; returns 1 when x was all ones.
    static uint32_t Inc(int32_t len, const uint32_t* x, uint32_t* z);
    // In-place increment / decrement of the whole array.
    static uint32_t Inc(int32_t len, uint32_t* z);
    static int32_t Dec(int32_t len, uint32_t* z);
    static uint32_t IncAt(int32_t len, uint32_t* z, int32_t zPos);
    static uint32_t IncAt(int32_t len, uint32_t* z, int32_t zOff, int32_t zPos);
    static int32_t DecAt(int32_t len, uint32_t* z, int32_t zPos);
    static bool Eq(int32_t len, const uint32_t* x, const uint32_t* y);
    static bool Gte(int32_t len, const uint32_t* x, const uint32_t* y);
    static bool IsZero(int32_t len, const uint32_t* x);
    static bool IsOne(int32_t len, const uint32_t* x);
    static uint32_t GetBit(const uint32_t* x, int32_t len, int32_t bit);
    // z = x << 1 with the top bit of c shifted in; returns the bit shifted out.
    static uint32_t ShiftUpBit(int32_t len, const uint32_t* x, uint32_t c, uint32_t* z);
    static uint32_t ShiftUpBit(int32_t len, const uint32_t* x, int32_t xOff, uint32_t c, uint32_t* z, int32_t zOff);
    static uint32_t ShiftUpBits(int32_t len, const uint32_t* x, int32_t bits, uint32_t c, uint32_t* z);
    static uint32_t ShiftUpBits(int32_t len, uint32_t* z, int32_t bits, uint32_t c);
    static uint32_t ShiftDownBit(int32_t len, uint32_t* z, uint32_t c);
    static uint32_t ShiftDownBits(int32_t len, uint32_t* z, int32_t bits, uint32_t c);
    static uint32_t ShiftDownBits(int32_t len, const uint32_t* x, int32_t xOff, int32_t bits, uint32_t c, uint32_t* z,
                                  int32_t zOff);
    static uint32_t ShiftDownWord(int32_t len, uint32_t* z, uint32_t c);
    // z[zOff..zOff+len) += x * y[yOff..yOff+len); returns the carry word.
    static uint32_t MulWordAddTo(int32_t len, uint32_t x, const uint32_t* y, int32_t yOff, uint32_t* z, int32_t zOff);
    // z[zOff..zOff+len) = a*x + b*y (a, b < 2^31) + z[...]; returns the carry word.
    static uint32_t Mul31BothAdd(int32_t len, uint32_t a, const uint32_t* x, uint32_t b, const uint32_t* y, uint32_t* z,
                                 int32_t zOff);

    // (bits + 31) / 32 words holding x; EArgumentCryptoException (empty message) when x
    // is negative or wider than bits.
    static std::vector<uint32_t> FromBigInteger(int32_t bits, const TBigInteger& x);
    // (bits + 63) / 64 64-bit words holding x.
    static std::vector<uint64_t> FromBigInteger64(int32_t bits, const TBigInteger& x);
    static TBigInteger ToBigInteger(int32_t len, const uint32_t* x);
};
