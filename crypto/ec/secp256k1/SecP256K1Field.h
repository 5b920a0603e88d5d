#pragma once
// Arithmetic of the secp256k1 base field GF(p), p = 2^256 - 2^32 - 977, on values of
// eight 32-bit words (least significant word first) and 16-word double products.
//
// The routines are inline because the point formulas call them back to back; inside they
// work on four 64-bit limbs (the same memory as eight little-endian 32-bit words) with
// 128-bit intermediate products, and never allocate. Reduction uses the special form of
// p: 2^256 = 2^32 + 977 (mod p), so a 512-bit value folds twice by (2^32 + 977) and needs
// at most one final subtraction of p. Results are always fully reduced (0 <= z < p) when
// the inputs are. Output arrays may alias inputs.
//
// Not constant time: the final corrections branch on carries and on a comparison with p.
// Inversion (SecP256K1Field.cpp) is a variable-time safegcd.
#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the secp256k1 field reads eight 32-bit words as four 64-bit limbs");

namespace secp256k1_detail {

using u64 = uint64_t;
using u128 = unsigned __int128;

// 2^256 - p = 2^32 + 977.
constexpr u64 kC = 0x1000003D1ULL;
// Lowest limb of p (the three upper limbs are all ones).
constexpr u64 kP0 = 0xFFFFFFFEFFFFFC2FULL;
// p^2 and 2^512 - p^2 as 64-bit limbs, least significant first.
constexpr u64 kPExt[8] = {
    0x000007A2000E90A1ULL, 0x0000000000000001ULL, 0, 0, 0xFFFFFFFDFFFFF85EULL, ~0ULL, ~0ULL, ~0ULL};
constexpr u64 kPExtInv[5] = {0xFFFFF85DFFF16F5FULL, 0xFFFFFFFFFFFFFFFEULL, ~0ULL, ~0ULL, 0x00000002000007A1ULL};

inline void Load(const uint32_t* x, u64 r[4]) { std::memcpy(r, x, 32); }
inline void Store(const u64 r[4], uint32_t* z) { std::memcpy(z, r, 32); }

inline bool GteP(const u64 r[4]) { return (r[3] & r[2] & r[1]) == ~0ULL && r[0] >= kP0; }

// r = r + (2^32 + 977) mod 2^256: subtracts p from a value in [p, 2^256), or finishes
// the reduction of a value that overflowed 2^256 by one.
inline void AddC(u64 r[4]) {
    u128 t = (u128)r[0] + kC;
    r[0] = (u64)t;
    t = (t >> 64) + r[1];
    r[1] = (u64)t;
    t = (t >> 64) + r[2];
    r[2] = (u64)t;
    t = (t >> 64) + r[3];
    r[3] = (u64)t;
}

// Reduces r + carry*2^256 (carry 0 or 1, value below 2p) to [0, p). Branch-free: the
// carry of an addition is close to random for field values, so a branch would be
// mispredicted about half the time.
inline void Finish(u64 r[4], u64 carry) {
    u64 s[4];
    u128 t = (u128)r[0] + kC;
    s[0] = (u64)t;
    t = (t >> 64) + r[1];
    s[1] = (u64)t;
    t = (t >> 64) + r[2];
    s[2] = (u64)t;
    t = (t >> 64) + r[3];
    s[3] = (u64)t;
    // r + kC overflows exactly when r >= p; with carry set the value is 2^256 + r >= p.
    const u64 mask = 0 - (carry | (u64)(t >> 64));
    r[0] = (s[0] & mask) | (r[0] & ~mask);
    r[1] = (s[1] & mask) | (r[1] & ~mask);
    r[2] = (s[2] & mask) | (r[2] & ~mask);
    r[3] = (s[3] & mask) | (r[3] & ~mask);
}

inline void AddL(const u64 a[4], const u64 b[4], u64 r[4]) {
    u128 t = (u128)a[0] + b[0];
    r[0] = (u64)t;
    t = (t >> 64) + a[1] + b[1];
    r[1] = (u64)t;
    t = (t >> 64) + a[2] + b[2];
    r[2] = (u64)t;
    t = (t >> 64) + a[3] + b[3];
    r[3] = (u64)t;
    Finish(r, (u64)(t >> 64));
}

inline void SubL(const u64 a[4], const u64 b[4], u64 r[4]) {
    u128 t = (u128)a[0] - b[0];
    r[0] = (u64)t;
    t = (u128)a[1] - b[1] - ((u64)(t >> 64) & 1);
    r[1] = (u64)t;
    t = (u128)a[2] - b[2] - ((u64)(t >> 64) & 1);
    r[2] = (u64)t;
    t = (u128)a[3] - b[3] - ((u64)(t >> 64) & 1);
    r[3] = (u64)t;
    // On a borrow: x - y + 2^256 - (2^32 + 977) = x - y + p (no underflow, since
    // x - y + 2^256 > 2^32 + 977). Branch-free for the same reason as Finish.
    const u64 c = kC & (0 - ((u64)(t >> 64) & 1));
    u128 s = (u128)r[0] - c;
    r[0] = (u64)s;
    s = (u128)r[1] - ((u64)(s >> 64) & 1);
    r[1] = (u64)s;
    s = (u128)r[2] - ((u64)(s >> 64) & 1);
    r[2] = (u64)s;
    r[3] = r[3] - ((u64)(s >> 64) & 1);
}

// 512-bit product, eight limbs.
inline void MulWide(const u64 a[4], const u64 b[4], u64 t[8]) {
    u128 acc;
    u64 c;
    acc = (u128)a[0] * b[0];
    t[0] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[0] * b[1] + c;
    t[1] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[0] * b[2] + c;
    t[2] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[0] * b[3] + c;
    t[3] = (u64)acc;
    t[4] = (u64)(acc >> 64);
    acc = (u128)a[1] * b[0] + t[1];
    t[1] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[1] * b[1] + t[2] + c;
    t[2] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[1] * b[2] + t[3] + c;
    t[3] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[1] * b[3] + t[4] + c;
    t[4] = (u64)acc;
    t[5] = (u64)(acc >> 64);
    acc = (u128)a[2] * b[0] + t[2];
    t[2] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[2] * b[1] + t[3] + c;
    t[3] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[2] * b[2] + t[4] + c;
    t[4] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[2] * b[3] + t[5] + c;
    t[5] = (u64)acc;
    t[6] = (u64)(acc >> 64);
    acc = (u128)a[3] * b[0] + t[3];
    t[3] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[3] * b[1] + t[4] + c;
    t[4] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[3] * b[2] + t[5] + c;
    t[5] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[3] * b[3] + t[6] + c;
    t[6] = (u64)acc;
    t[7] = (u64)(acc >> 64);
}

// 512-bit square: each cross product once, doubled, then the squares on the diagonal.
inline void SquareWide(const u64 a[4], u64 t[8]) {
    u128 acc;
    u64 c;
    // Cross products a_i*a_j, i < j, into t[1..6].
    acc = (u128)a[0] * a[1];
    t[1] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[0] * a[2] + c;
    t[2] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[0] * a[3] + c;
    t[3] = (u64)acc;
    t[4] = (u64)(acc >> 64);
    acc = (u128)a[1] * a[2] + t[3];
    t[3] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[1] * a[3] + t[4] + c;
    t[4] = (u64)acc;
    t[5] = (u64)(acc >> 64);
    acc = (u128)a[2] * a[3] + t[5];
    t[5] = (u64)acc;
    t[6] = (u64)(acc >> 64);
    // Double.
    t[7] = t[6] >> 63;
    t[6] = (t[6] << 1) | (t[5] >> 63);
    t[5] = (t[5] << 1) | (t[4] >> 63);
    t[4] = (t[4] << 1) | (t[3] >> 63);
    t[3] = (t[3] << 1) | (t[2] >> 63);
    t[2] = (t[2] << 1) | (t[1] >> 63);
    t[1] = t[1] << 1;
    // Diagonal.
    acc = (u128)a[0] * a[0];
    t[0] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)t[1] + c;
    t[1] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[1] * a[1] + t[2] + c;
    t[2] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)t[3] + c;
    t[3] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[2] * a[2] + t[4] + c;
    t[4] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)t[5] + c;
    t[5] = (u64)acc;
    c = (u64)(acc >> 64);
    acc = (u128)a[3] * a[3] + t[6] + c;
    t[6] = (u64)acc;
    c = (u64)(acc >> 64);
    t[7] += c;
}

// r = t mod p for any 512-bit t.
inline void ReduceWide(const u64 t[8], u64 r[4]) {
    // low + high*(2^32 + 977); the part above 2^256 stays below 2^34.
    u128 acc = (u128)t[4] * kC + t[0];
    r[0] = (u64)acc;
    acc = (acc >> 64) + (u128)t[5] * kC + t[1];
    r[1] = (u64)acc;
    acc = (acc >> 64) + (u128)t[6] * kC + t[2];
    r[2] = (u64)acc;
    acc = (acc >> 64) + (u128)t[7] * kC + t[3];
    r[3] = (u64)acc;
    u64 hi = (u64)(acc >> 64);
    // Fold the excess once more; the carry out of the top is then 0 or 1.
    acc = (u128)hi * kC + r[0];
    r[0] = (u64)acc;
    acc = (acc >> 64) + r[1];
    r[1] = (u64)acc;
    acc = (acc >> 64) + r[2];
    r[2] = (u64)acc;
    acc = (acc >> 64) + r[3];
    r[3] = (u64)acc;
    Finish(r, (u64)(acc >> 64));
}

inline void MulL(const u64 a[4], const u64 b[4], u64 r[4]) {
    u64 t[8];
    MulWide(a, b, t);
    ReduceWide(t, r);
}

inline void SqrL(const u64 a[4], u64 r[4]) {
    u64 t[8];
    SquareWide(a, t);
    ReduceWide(t, r);
}

inline void SqrNL(const u64 a[4], int n, u64 r[4]) {
    SqrL(a, r);
    while (--n > 0) SqrL(r, r);
}

// r = k*a mod p for a small factor k.
inline void MulSmallL(const u64 a[4], uint32_t k, u64 r[4]) {
    u128 acc = (u128)a[0] * k;
    r[0] = (u64)acc;
    acc = (acc >> 64) + (u128)a[1] * k;
    r[1] = (u64)acc;
    acc = (acc >> 64) + (u128)a[2] * k;
    r[2] = (u64)acc;
    acc = (acc >> 64) + (u128)a[3] * k;
    r[3] = (u64)acc;
    const u64 c = (u64)(acc >> 64);
    acc = (u128)c * kC + r[0];
    r[0] = (u64)acc;
    acc = (acc >> 64) + r[1];
    r[1] = (u64)acc;
    acc = (acc >> 64) + r[2];
    r[2] = (u64)acc;
    acc = (acc >> 64) + r[3];
    r[3] = (u64)acc;
    Finish(r, (u64)(acc >> 64));
}

inline bool IsZeroL(const u64 a[4]) { return (a[0] | a[1] | a[2] | a[3]) == 0; }

// r = -a mod p (0 stays 0).
inline void NegL(const u64 a[4], u64 r[4]) {
    if (IsZeroL(a)) {
        r[0] = r[1] = r[2] = r[3] = 0;
        return;
    }
    const u64 p[4] = {kP0, ~0ULL, ~0ULL, ~0ULL};
    SubL(p, a, r);
}

// w (eight limbs, below p^2) = w + a*b, minus p^2 once when the sum reaches p^2.
inline void MulAddWideL(const u64 a[4], const u64 b[4], u64 w[8]) {
    u64 t[8];
    MulWide(a, b, t);
    u128 acc = 0;
    for (int i = 0; i < 8; ++i) {
        acc += (u128)w[i] + t[i];
        w[i] = (u64)acc;
        acc >>= 64;
    }
    bool over = acc != 0;
    if (!over && w[7] == ~0ULL) {
        over = true;  // w >= p^2 ?
        for (int i = 7; i >= 0; --i) {
            if (w[i] != kPExt[i]) {
                over = w[i] > kPExt[i];
                break;
            }
        }
    }
    if (over) {
        acc = 0;
        for (int i = 0; i < 8; ++i) {
            acc += (u128)w[i] + (i < 5 ? kPExtInv[i] : 0);
            w[i] = (u64)acc;
            acc >>= 64;
        }
    }
}

// x^(2^k - 1) for the k used by the square-root chain.
struct TChain {
    u64 x1[4], x2[4], x3[4], x22[4], x223[4];
};

inline void BuildChain(const u64 x1[4], TChain& c) {
    u64 x6[4], x9[4], x11[4], x44[4], x88[4], x176[4], x220[4], t[4];
    std::memcpy(c.x1, x1, 32);
    SqrL(x1, t);
    MulL(t, x1, c.x2);  // x2
    SqrL(c.x2, t);
    MulL(t, x1, c.x3);  // x3
    SqrNL(c.x3, 3, t);
    MulL(t, c.x3, x6);  // x6
    SqrNL(x6, 3, t);
    MulL(t, c.x3, x9);  // x9
    SqrNL(x9, 2, t);
    MulL(t, c.x2, x11);  // x11
    SqrNL(x11, 11, t);
    MulL(t, x11, c.x22);  // x22
    SqrNL(c.x22, 22, t);
    MulL(t, c.x22, x44);  // x44
    SqrNL(x44, 44, t);
    MulL(t, x44, x88);  // x88
    SqrNL(x88, 88, t);
    MulL(t, x88, x176);  // x176
    SqrNL(x176, 44, t);
    MulL(t, x44, x220);  // x220
    SqrNL(x220, 3, t);
    MulL(t, c.x3, c.x223);  // x223
}

// x^((p+1)/4) = x^(2^254 - 2^30 - 244); returns whether its square is x.
inline bool SqrtL(const u64 x[4], u64 r[4]) {
    TChain c;
    BuildChain(x, c);
    u64 t[4], t2[4];
    SqrNL(c.x223, 23, t);
    MulL(t, c.x22, t);
    SqrNL(t, 6, t);
    MulL(t, c.x2, t);
    SqrNL(t, 2, t);
    SqrL(t, t2);
    std::memcpy(r, t, 32);
    return t2[0] == x[0] && t2[1] == x[1] && t2[2] == x[2] && t2[3] == x[3];
}

}  // namespace secp256k1_detail

class TSecP256K1Field {
public:
    // p, p^2 and 2^512 - p^2 (upper six words of the last are zero and not stored).
    static constexpr uint32_t FP[8] = {0xFFFFFC2F, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF,
                                       0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    static constexpr uint32_t FPExt[16] = {0x000E90A1, 0x000007A2, 0x00000001, 0,          0,          0,
                                           0,          0,          0xFFFFF85E, 0xFFFFFFFD, 0xFFFFFFFF, 0xFFFFFFFF,
                                           0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    static constexpr uint32_t FPExtInv[10] = {0xFFF16F5F, 0xFFFFF85D, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF,
                                              0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000007A1, 0x00000002};
    // 2^256 - p = 2^32 + P33 (the constant folded in by every reduction).
    static constexpr uint32_t P33 = 0x3D1;

    // The constants are compile-time data; kept so that start-up code can call it.
    static void Boot() {}

    // z = x + y mod p.
    static void FieldAdd(const uint32_t* x, const uint32_t* y, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], b[4], r[4];
        Load(x, a);
        Load(y, b);
        AddL(a, b, r);
        Store(r, z);
    }

    // z = x + 1 mod p.
    static void FieldAddOne(const uint32_t* x, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], one[4] = {1, 0, 0, 0}, r[4];
        Load(x, a);
        AddL(a, one, r);
        Store(r, z);
    }

    // z = x - y mod p.
    static void FieldSubtract(const uint32_t* x, const uint32_t* y, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], b[4], r[4];
        Load(x, a);
        Load(y, b);
        SubL(a, b, r);
        Store(r, z);
    }

    // z = 2x mod p.
    static void FieldDouble(const uint32_t* x, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], r[4];
        Load(x, a);
        AddL(a, a, r);
        Store(r, z);
    }

    // z = -x mod p (0 stays 0).
    static void FieldNegate(const uint32_t* x, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], r[4];
        Load(x, a);
        NegL(a, r);
        Store(r, z);
    }

    // z = x*y mod p.
    static void FieldMultiply(const uint32_t* x, const uint32_t* y, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], b[4], r[4];
        Load(x, a);
        Load(y, b);
        MulL(a, b, r);
        Store(r, z);
    }

    // z = x^2 mod p.
    static void FieldSquare(const uint32_t* x, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], r[4];
        Load(x, a);
        SqrL(a, r);
        Store(r, z);
    }

    // z = x^(2^n) mod p, n >= 1.
    static void FieldSquareTimes(const uint32_t* x, int n, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], r[4];
        Load(x, a);
        SqrNL(a, n < 1 ? 1 : n, r);
        Store(r, z);
    }

    // zz (16 words) = x*y, not reduced.
    static void FieldMultiplyWide(const uint32_t* x, const uint32_t* y, uint32_t* zz) {
        using namespace secp256k1_detail;
        u64 a[4], b[4], t[8];
        Load(x, a);
        Load(y, b);
        MulWide(a, b, t);
        std::memcpy(zz, t, 64);
    }

    // zz (16 words) = zz + x*y, kept below p^2 by subtracting p^2 once when needed
    // (zz < p^2 on entry).
    static void FieldMultiplyAddWide(const uint32_t* x, const uint32_t* y, uint32_t* zz) {
        using namespace secp256k1_detail;
        u64 a[4], b[4], w[8];
        Load(x, a);
        Load(y, b);
        std::memcpy(w, zz, 64);
        MulAddWideL(a, b, w);
        std::memcpy(zz, w, 64);
    }

    // z = tt mod p for a 16-word tt.
    static void FieldReduceWide(const uint32_t* tt, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 t[8], r[4];
        std::memcpy(t, tt, 64);
        ReduceWide(t, r);
        Store(r, z);
    }

    // z = k*x mod p for a small factor k.
    static void FieldMultiplySmall(const uint32_t* x, uint32_t k, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], r[4];
        Load(x, a);
        MulSmallL(a, k, r);
        Store(r, z);
    }

    // z = (z + c*2^256) mod p for the carry word c of a sum of a few reduced values.
    static void FieldReduceCarry(uint32_t c, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 r[4];
        Load(z, r);
        u128 acc = (u128)c * kC + r[0];
        r[0] = (u64)acc;
        acc = (acc >> 64) + r[1];
        r[1] = (u64)acc;
        acc = (acc >> 64) + r[2];
        r[2] = (u64)acc;
        acc = (acc >> 64) + r[3];
        r[3] = (u64)acc;
        Finish(r, (u64)(acc >> 64));
        Store(r, z);
    }

    // z = x^-1 mod p for a reduced x. Zero raises EArgumentCryptoException
    // "cannot be 0, \"x\"". Variable time.
    static void FieldInvert(const uint32_t* x, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], r[4];
        Load(x, a);
        InvertVar(a, r);
        Store(r, z);
    }

    // The inversion on four 64-bit limbs (safegcd with 62-bit division-step batches).
    static void InvertVar(const uint64_t x[4], uint64_t z[4]);

    // z = a square root of x when one exists (returns true), else false (z unspecified).
    static bool FieldSqrt(const uint32_t* x, uint32_t* z) {
        using namespace secp256k1_detail;
        u64 a[4], r[4];
        Load(x, a);
        bool ok = SqrtL(a, r);
        Store(r, z);
        return ok;
    }

    // Word-wise helpers on 8-word values.
    static bool IsZero(const uint32_t* x) {
        uint32_t d = 0;
        for (int i = 0; i < 8; ++i) d |= x[i];
        return d == 0;
    }
    static bool IsOne(const uint32_t* x) {
        uint32_t d = x[0] ^ 1;
        for (int i = 1; i < 8; ++i) d |= x[i];
        return d == 0;
    }
    static bool Eq(const uint32_t* x, const uint32_t* y) { return std::memcmp(x, y, 32) == 0; }
    // x >= p.
    static bool GteP(const uint32_t* x) {
        using namespace secp256k1_detail;
        u64 a[4];
        Load(x, a);
        return secp256k1_detail::GteP(a);
    }
};
