#pragma once
// The division steps of the Bernstein-Yang "safegcd" modular inversion, written once for
// both inversions that use them: the general one on word arrays (TMod::Invert) and the
// secp256k1 field's fixed five-limb one (TSecP256K1Field::InvertVar).
//
// An inversion keeps (f, g), starting at (modulus, x), and coefficients (d, e) with
// d*x = f and e*x = g modulo the modulus. A batch of 62 division steps runs on the low 64
// bits of f (odd) and g alone and yields a transition matrix t scaled by 2^62; the caller
// then applies it to the full values, (f, g) := t*(f, g) / 2^62 (an exact division), and
// to (d, e) modulo the modulus. When g reaches 0, f is +-gcd(x, modulus).
//
// Variable time: the steps branch on the values. |u| + |v| and |q| + |r| stay at most
// 2^62, so a full-width product of a matrix row and a 64-bit limb fits in 128 bits.
#include <cstdint>

namespace safegcd {

// The transition matrix of a batch: (f, g) := (u*f + v*g, q*f + r*g) / 2^62.
struct TMatrix {
    int64_t u, v, q, r;
};

// Up to 62 division steps on the low bits f0 (odd) and g0, with eta = -delta (delta
// starts at 1, so eta at -1); returns the new eta and sets t.
inline int64_t DivSteps62(int64_t eta, uint64_t f0, uint64_t g0, TMatrix& t) {
    uint64_t u = 1, v = 0, q = 0, r = 1;
    uint64_t f = f0, g = g0, m, w;
    int i = 62, limit, zeros;
    for (;;) {
        // A sentinel bit stops the count of zeros at i.
        zeros = __builtin_ctzll(g | (~0ULL << i));
        g >>= zeros;
        u <<= zeros;
        v <<= zeros;
        eta -= zeros;
        i -= zeros;
        if (i == 0) break;
        if (eta < 0) {
            // Swap (f, g) to (g, -f) and cancel up to 6 low bits of g.
            uint64_t tmp;
            eta = -eta;
            tmp = f;
            f = g;
            g = 0 - tmp;
            tmp = u;
            u = q;
            q = 0 - tmp;
            tmp = v;
            v = r;
            r = 0 - tmp;
            limit = (static_cast<int>(eta) + 1) > i ? i : (static_cast<int>(eta) + 1);
            m = (~0ULL >> (64 - limit)) & 63U;
            // -g / f mod 2^6, with f*(f^2 - 2) the inverse of -f mod 2^6 times -1.
            w = (f * g * (f * f - 2)) & m;
        } else {
            // Cancel up to 4 low bits of g.
            limit = (static_cast<int>(eta) + 1) > i ? i : (static_cast<int>(eta) + 1);
            m = (~0ULL >> (64 - limit)) & 15U;
            w = f + (((f + 1) & 4) << 1);  // f^-1 mod 16
            w = ((0 - w) * g) & m;
        }
        g += f * w;
        q += u * w;
        r += v * w;
    }
    t.u = static_cast<int64_t>(u);
    t.v = static_cast<int64_t>(v);
    t.q = static_cast<int64_t>(q);
    t.r = static_cast<int64_t>(r);
    return eta;
}

}  // namespace safegcd
