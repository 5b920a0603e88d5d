#pragma once
// Unsigned arithmetic on 8-word (256-bit) arrays and 16-word double products,
// least significant word first. Add, Sub, SubFrom, Mul, MulAddTo and Square are
// straight-line code: their steps and memory accesses do not depend on the values.
#include <cstdint>
#include <vector>

#include "crypto/ec/bigint/BigInteger.h"

class TNat256 {
public:
    static uint32_t Add(const uint32_t* x, const uint32_t* y, uint32_t* z);
    static uint32_t AddBothTo(const uint32_t* x, const uint32_t* y, uint32_t* z);
    static uint32_t AddTo(const uint32_t* x, uint32_t* z);
    static uint32_t AddTo(const uint32_t* x, int32_t xOff, uint32_t* z, int32_t zOff, uint32_t cIn);
    // u and v both become u + v (8-word windows); returns the carry.
    static uint32_t AddToEachOther(uint32_t* u, int32_t uOff, uint32_t* v, int32_t vOff);
    static int32_t SubFrom(const uint32_t* x, uint32_t* z);
    static int32_t Sub(const uint32_t* x, const uint32_t* y, uint32_t* z);
    static int32_t Sub(const uint32_t* x, int32_t xOff, const uint32_t* y, int32_t yOff, uint32_t* z, int32_t zOff);
    // zz (16 words) = x * y.
    static void Mul(const uint32_t* x, const uint32_t* y, uint32_t* zz);
    static void Mul(const uint32_t* x, int32_t xOff, const uint32_t* y, int32_t yOff, uint32_t* zz, int32_t zzOff);
    // zz (16 words) += x * y; returns the carry word out of zz.
    static uint32_t MulAddTo(const uint32_t* x, const uint32_t* y, uint32_t* zz);
    // zz (16 words) = x^2.
    static void Square(const uint32_t* x, uint32_t* zz);
    static void Square(const uint32_t* x, int32_t xOff, uint32_t* zz, int32_t zzOff);
    // z[zOff..+8) = low 256 bits of y + (2^32 + w) * x; w < 2^31; returns the bits above.
    static uint64_t Mul33Add(uint32_t w, const uint32_t* x, int32_t xOff, const uint32_t* y, int32_t yOff, uint32_t* z,
                             int32_t zOff);
    // z[zOff..8) += (2^32 + x) * y for a 64-bit y, zOff <= 4; returns the carry out of word 7.
    static uint32_t Mul33DWordAdd(uint32_t x, uint64_t y, uint32_t* z, int32_t zOff);
    // z[zOff..8) += (2^32 + x) * y for a 32-bit y, zOff <= 5; returns the carry out of word 7.
    static uint32_t Mul33WordAdd(uint32_t x, uint32_t y, uint32_t* z, int32_t zOff);
    // z (8 words) += x * y; returns the carry word.
    static uint32_t MulByWordAddTo(uint32_t x, const uint32_t* y, uint32_t* z);
    static bool Eq(const uint32_t* x, const uint32_t* y);
    static bool Gte(const uint32_t* x, const uint32_t* y);
    static bool Gte(const uint32_t* x, int32_t xOff, const uint32_t* y, int32_t yOff);
    static bool IsZero(const uint32_t* x);
    static bool IsOne(const uint32_t* x);
    // New 8-word array holding x (EArgumentCryptoException, empty message, when x is
    // negative or wider than 256 bits); the second form writes into z[0..8).
    static std::vector<uint32_t> FromBigInteger(const TBigInteger& x);
    static void FromBigInteger(const TBigInteger& x, uint32_t* z);
    static TBigInteger ToBigInteger(const uint32_t* x);
};
