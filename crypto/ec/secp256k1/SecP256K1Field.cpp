// Field inversion for secp256k1 by the Bernstein-Yang "safegcd" method in its
// variable-time form: batches of 62 division steps on the low bits of (f, g) give a 2x2
// matrix (crypto/ec/nat/Divsteps.h, shared with TMod) that is then applied to the full
// values (f, g) and to the coefficients (d, e)
// with d*x = f and e*x = g (mod p). When g reaches 0, f = +-1 and d*(+-1) is the inverse.
// Values are held as five signed 62-bit limbs.
//
// Inversion runs once per point normalisation (every public key, every signature), so
// this is several times faster than a Fermat power; its time depends on the value, like
// the binary Euclid it replaces.
#include "crypto/ec/secp256k1/SecP256K1Field.h"

#include "crypto/ec/nat/Divsteps.h"
#include "crypto/hash/CryptoExceptions.h"

namespace {

using secp256k1_detail::u64;
using i64 = int64_t;
using i128 = __int128;

constexpr u64 M62 = ~0ULL >> 2;

struct TSigned62 {
    i64 v[5];
};

using TTrans = safegcd::TMatrix;

// p = 2^256 - (2^32 + 977) as signed limbs, and p^-1 mod 2^62.
constexpr TSigned62 kP62 = {{-0x1000003D1LL, 0, 0, 0, 256}};

constexpr u64 InverseMod2_62() {
    const u64 p0 = 0xFFFFFFFEFFFFFC2FULL;
    u64 x = p0;  // correct to 3 bits (odd numbers are their own inverse mod 8)
    for (int i = 0; i < 5; ++i) x *= 2 - p0 * x;
    return x & M62;
}
constexpr u64 kPInv62 = InverseMod2_62();
static_assert(((0xFFFFFFFEFFFFFC2FULL * kPInv62) & M62) == 1, "p * p^-1 = 1 mod 2^62");

// (d, e) = t*(d, e) / 2^62 mod p, keeping both in (-2p, p).
void UpdateDE(TSigned62& d, TSigned62& e, const TTrans& t) {
    const i64 d0 = d.v[0], d1 = d.v[1], d2 = d.v[2], d3 = d.v[3], d4 = d.v[4];
    const i64 e0 = e.v[0], e1 = e.v[1], e2 = e.v[2], e3 = e.v[3], e4 = e.v[4];
    const i64 u = t.u, v = t.v, q = t.q, r = t.r;
    // Add multiples of p so that the result ends up in range: [u, q] when d is negative,
    // [v, r] when e is negative.
    const i64 sd = d4 >> 63, se = e4 >> 63;
    i64 md = (u & sd) + (v & se);
    i64 me = (q & sd) + (r & se);
    i128 cd = (i128)u * d0 + (i128)v * e0;
    i128 ce = (i128)q * d0 + (i128)r * e0;
    // Choose md, me so that the low 62 bits of t*[d, e] + p*[md, me] are zero.
    md -= static_cast<i64>((kPInv62 * static_cast<u64>(cd) + static_cast<u64>(md)) & M62);
    me -= static_cast<i64>((kPInv62 * static_cast<u64>(ce) + static_cast<u64>(me)) & M62);
    cd += (i128)kP62.v[0] * md;
    ce += (i128)kP62.v[0] * me;
    cd >>= 62;
    ce >>= 62;
    cd += (i128)u * d1 + (i128)v * e1;
    ce += (i128)q * d1 + (i128)r * e1;
    d.v[0] = static_cast<i64>(static_cast<u64>(cd) & M62);
    cd >>= 62;
    e.v[0] = static_cast<i64>(static_cast<u64>(ce) & M62);
    ce >>= 62;
    cd += (i128)u * d2 + (i128)v * e2;
    ce += (i128)q * d2 + (i128)r * e2;
    d.v[1] = static_cast<i64>(static_cast<u64>(cd) & M62);
    cd >>= 62;
    e.v[1] = static_cast<i64>(static_cast<u64>(ce) & M62);
    ce >>= 62;
    cd += (i128)u * d3 + (i128)v * e3;
    ce += (i128)q * d3 + (i128)r * e3;
    d.v[2] = static_cast<i64>(static_cast<u64>(cd) & M62);
    cd >>= 62;
    e.v[2] = static_cast<i64>(static_cast<u64>(ce) & M62);
    ce >>= 62;
    cd += (i128)u * d4 + (i128)v * e4;
    ce += (i128)q * d4 + (i128)r * e4;
    cd += (i128)kP62.v[4] * md;
    ce += (i128)kP62.v[4] * me;
    d.v[3] = static_cast<i64>(static_cast<u64>(cd) & M62);
    cd >>= 62;
    e.v[3] = static_cast<i64>(static_cast<u64>(ce) & M62);
    ce >>= 62;
    d.v[4] = static_cast<i64>(cd);
    e.v[4] = static_cast<i64>(ce);
}

// (f, g) = t*(f, g) / 2^62 on the low len limbs (exact division).
void UpdateFG(int len, TSigned62& f, TSigned62& g, const TTrans& t) {
    const i64 u = t.u, v = t.v, q = t.q, r = t.r;
    i64 fi = f.v[0], gi = g.v[0];
    i128 cf = (i128)u * fi + (i128)v * gi;
    i128 cg = (i128)q * fi + (i128)r * gi;
    cf >>= 62;
    cg >>= 62;
    for (int i = 1; i < len; ++i) {
        fi = f.v[i];
        gi = g.v[i];
        cf += (i128)u * fi + (i128)v * gi;
        cg += (i128)q * fi + (i128)r * gi;
        f.v[i - 1] = static_cast<i64>(static_cast<u64>(cf) & M62);
        cf >>= 62;
        g.v[i - 1] = static_cast<i64>(static_cast<u64>(cg) & M62);
        cg >>= 62;
    }
    f.v[len - 1] = static_cast<i64>(cf);
    g.v[len - 1] = static_cast<i64>(cg);
}

void ToSigned62(const u64 a[4], TSigned62& r) {
    r.v[0] = static_cast<i64>(a[0] & M62);
    r.v[1] = static_cast<i64>((a[0] >> 62 | a[1] << 2) & M62);
    r.v[2] = static_cast<i64>((a[1] >> 60 | a[2] << 4) & M62);
    r.v[3] = static_cast<i64>((a[2] >> 58 | a[3] << 6) & M62);
    r.v[4] = static_cast<i64>(a[3] >> 56);
}

// The value of d (in (-2p, p)), negated when sign < 0, reduced into [0, p).
void Normalize(const TSigned62& d, i64 sign, u64 out[4]) {
    // d as a 320-bit two's-complement number in five 64-bit words.
    u64 w[5];
    {
        const u64 v0 = static_cast<u64>(d.v[0]), v1 = static_cast<u64>(d.v[1]), v2 = static_cast<u64>(d.v[2]),
                  v3 = static_cast<u64>(d.v[3]), v4 = static_cast<u64>(d.v[4]);
        w[0] = v0 | v1 << 62;
        w[1] = v1 >> 2 | v2 << 60;
        w[2] = v2 >> 4 | v3 << 58;
        w[3] = v3 >> 6 | v4 << 56;
        w[4] = static_cast<u64>(d.v[4] >> 8);  // sign extension of the top limb
    }
    if (sign < 0) {  // w = -w
        unsigned __int128 c = 1;
        for (u64& x : w) {
            c += static_cast<u64>(~x);
            x = static_cast<u64>(c);
            c >>= 64;
        }
    }
    // Now w is in (-p, 2p): add p while negative, subtract p while >= p.
    const u64 p[5] = {0xFFFFFFFEFFFFFC2FULL, ~0ULL, ~0ULL, ~0ULL, 0};
    auto negative = [&]() { return (w[4] >> 63) != 0; };
    auto addP = [&]() {
        unsigned __int128 c = 0;
        for (int i = 0; i < 5; ++i) {
            c += (unsigned __int128)w[i] + p[i];
            w[i] = static_cast<u64>(c);
            c >>= 64;
        }
    };
    auto gteP = [&]() {
        if (w[4] != 0) return true;
        return (w[3] & w[2] & w[1]) == ~0ULL && w[0] >= p[0];
    };
    auto subP = [&]() {
        unsigned __int128 c = 0;
        for (int i = 0; i < 5; ++i) {
            c = (unsigned __int128)w[i] - p[i] - static_cast<u64>(c);
            w[i] = static_cast<u64>(c);
            c = (c >> 64) & 1;
        }
    };
    while (negative()) addP();
    while (gteP()) subP();
    out[0] = w[0];
    out[1] = w[1];
    out[2] = w[2];
    out[3] = w[3];
}

}  // namespace

void TSecP256K1Field::InvertVar(const uint64_t x[4], uint64_t z[4]) {
    if ((x[0] | x[1] | x[2] | x[3]) == 0) throw EArgumentCryptoException("cannot be 0, \"x\"");
    TSigned62 d = {{0, 0, 0, 0, 0}};
    TSigned62 e = {{1, 0, 0, 0, 0}};
    TSigned62 f = kP62;
    TSigned62 g;
    ToSigned62(x, g);
    int len = 5;
    i64 eta = -1;  // -delta, delta starts at 1
    for (;;) {
        TTrans t;
        eta = safegcd::DivSteps62(eta, static_cast<u64>(f.v[0]), static_cast<u64>(g.v[0]), t);
        UpdateDE(d, e, t);
        UpdateFG(len, f, g, t);
        if (g.v[0] == 0) {
            i64 cond = 0;
            for (int j = 1; j < len; ++j) cond |= g.v[j];
            if (cond == 0) break;
        }
        // Drop the top limb of f and g once both are only a sign.
        const i64 fn = f.v[len - 1], gn = g.v[len - 1];
        i64 cond = (static_cast<i64>(len) - 2) >> 63;
        cond |= fn ^ (fn >> 63);
        cond |= gn ^ (gn >> 63);
        if (cond == 0) {
            f.v[len - 2] = static_cast<i64>(static_cast<u64>(f.v[len - 2]) | static_cast<u64>(fn) << 62);
            g.v[len - 2] = static_cast<i64>(static_cast<u64>(g.v[len - 2]) | static_cast<u64>(gn) << 62);
            --len;
        }
    }
    // f is +1 or -1 now.
    Normalize(d, f.v[len - 1], z);
}
