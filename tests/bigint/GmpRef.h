#pragma once
// GMP as an independent reference for the big-integer and word-arithmetic tests:
// conversions between TBigInteger / word arrays and mpz_class, and a seeded source
// of random and edge-case values.
#include <gmpxx.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "crypto/ec/bigint/BigInteger.h"

namespace gmpref {

// From the sign and magnitude words (most significant first): independent of the
// text and byte conversions under test.
inline mpz_class ToMpz(const TBigInteger& x) {
    mpz_class r;
    const std::vector<uint32_t> mag = x.GetMagnitude();
    if (!mag.empty()) mpz_import(r.get_mpz_t(), mag.size(), 1, sizeof(uint32_t), 0, 0, mag.data());
    if (x.GetSignValue() < 0) r = -r;
    return r;
}

// Through Create(sign, bytes): the unsigned big-endian bytes of |v|.
inline TBigInteger FromMpz(const mpz_class& v) {
    const int sign = sgn(v);
    mpz_class a = abs(v);
    size_t count = 0;
    TBytes bytes((mpz_sizeinbase(a.get_mpz_t(), 2) + 7) / 8 + 1);
    mpz_export(bytes.data(), &count, 1, 1, 1, 0, a.get_mpz_t());
    bytes.resize(count);
    return TBigInteger::Create(sign, bytes);
}

inline mpz_class Words(const uint32_t* x, int len) {  // least significant word first
    mpz_class r;
    mpz_import(r.get_mpz_t(), static_cast<size_t>(len), -1, sizeof(uint32_t), 0, 0, x);
    return r;
}

inline std::vector<uint32_t> ToWords(const mpz_class& v, int len) {  // v mod 2^(32 len)
    mpz_class m = v;
    mpz_fdiv_r_2exp(m.get_mpz_t(), m.get_mpz_t(), 32u * static_cast<unsigned>(len));
    std::vector<uint32_t> w(static_cast<size_t>(len), 0);
    size_t count = 0;
    mpz_export(w.data(), &count, -1, sizeof(uint32_t), 0, 0, m.get_mpz_t());
    return w;
}

inline mpz_class Pow2(unsigned k) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 2, k);
    return r;
}

inline std::string Hex(const mpz_class& v) { return v.get_str(16); }

// Seeded values: random bit lengths (up to maxBits) with random signs, plus runs of
// ones and zeros that stress carries and borrows.
class TValues {
public:
    explicit TValues(uint64_t seed) : Frng(seed) {}

    mpz_class Random(unsigned maxBits, bool allowNegative = true) {
        const unsigned bits = static_cast<unsigned>(Frng() % (maxBits + 1));
        mpz_class r = 0;
        const int kind = static_cast<int>(Frng() % 4);
        for (unsigned i = 0; i < bits; i += 32) {
            uint32_t w = static_cast<uint32_t>(Frng());
            if (kind == 1) w = (Frng() % 2) ? 0xFFFFFFFFu : 0u;  // long runs
            r <<= 32;
            r += w;
        }
        if (bits > 0) mpz_fdiv_r_2exp(r.get_mpz_t(), r.get_mpz_t(), bits);
        if (kind == 2 && bits > 0) mpz_setbit(r.get_mpz_t(), bits - 1);  // exact bit length
        if (allowNegative && (Frng() % 2)) r = -r;
        return r;
    }

    uint64_t Next() { return Frng(); }

private:
    std::mt19937_64 Frng;
};

// 0, +-1, +-2, powers of two around word boundaries and their neighbours.
inline std::vector<mpz_class> EdgeValues() {
    std::vector<mpz_class> v = {0, 1, -1, 2, -2, 3, -3, 7, -7};
    for (unsigned k : {7u, 8u, 31u, 32u, 33u, 63u, 64u, 65u, 95u, 96u, 127u, 128u, 255u, 256u, 257u}) {
        const mpz_class p = Pow2(k);
        v.push_back(p);
        v.push_back(-p);
        v.push_back(p - 1);
        v.push_back(-(p - 1));
        v.push_back(p + 1);
    }
    return v;
}

}  // namespace gmpref
