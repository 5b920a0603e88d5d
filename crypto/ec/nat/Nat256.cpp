// 256-bit word arithmetic. Add, Sub, SubFrom, Mul, MulAddTo and Square are
// straight-line: fixed-count loops over the 8 words (unrolled by the compiler) and no
// branches on the values, so their timing does not depend on the operands. Products
// run on 64-bit limbs with 128-bit intermediates.
#include "crypto/ec/nat/Nat256.h"

#include <bit>
#include <cstring>

#include "crypto/ec/nat/Nat.h"
#include "crypto/hash/CryptoExceptions.h"

namespace {
using u128 = unsigned __int128;

// On a little-endian machine 8 words, least significant first, are exactly 4 64-bit
// limbs, least significant first: loads and stores are plain copies.
static_assert(std::endian::native == std::endian::little, "word arrays are read as 64-bit limbs");

// Copies the 32 bytes as four limbs; given the little-endian check, limb k is word 2k plus word
// 2k+1 shifted up 32.
inline void Load4(const uint32_t* x, uint64_t* a) { std::memcpy(a, x, 32); }

// One limb of a 16-word result, stored straight from a register.
inline void St(uint32_t* zz, int k, uint64_t v) { std::memcpy(zz + 2 * k, &v, 8); }

// Column-wise (Comba) products on 64-bit limbs: each column sums its 128-bit partial
// products into a 192-bit accumulator (acc, hi). Carries are taken with comparisons
// that compile to flag reads, not branches.
struct TAcc {
    // acc holds the low 128 bits of the running column sum and hi counts overflows above them,
    // which is room for four 128-bit products plus the carry from the previous column.
    u128 acc = 0;
    uint64_t hi = 0;
    inline void Add(u128 t) {
        acc += t;
        // An unsigned sum that wrapped is smaller than the addend just added, and that comparison
        // gives the carry into hi.
        hi += static_cast<uint64_t>(acc < t);
    }
    inline uint64_t Take() {
        const uint64_t lo = static_cast<uint64_t>(acc);
        // Returns the finished 64-bit limb and moves the remaining 128 bits (hi over the top half
        // of acc) down as the next column's carry.
        acc = (acc >> 64) | (static_cast<u128>(hi) << 64);
        hi = 0;
        return lo;
    }
};

inline u128 P(uint64_t a, uint64_t b) { return static_cast<u128>(a) * b; }

// r (8 limbs) = a * b.
inline void Mul4(const uint64_t* a, const uint64_t* b, uint32_t* zz) {
    // Column k collects every a[i]*b[j] with i + j = k; columns 0..6 each store one limb.
    TAcc c;
    c.Add(P(a[0], b[0]));
    St(zz, 0, c.Take());
    c.Add(P(a[0], b[1]));
    c.Add(P(a[1], b[0]));
    St(zz, 1, c.Take());
    c.Add(P(a[0], b[2]));
    c.Add(P(a[1], b[1]));
    c.Add(P(a[2], b[0]));
    St(zz, 2, c.Take());
    c.Add(P(a[0], b[3]));
    c.Add(P(a[1], b[2]));
    c.Add(P(a[2], b[1]));
    c.Add(P(a[3], b[0]));
    St(zz, 3, c.Take());
    c.Add(P(a[1], b[3]));
    c.Add(P(a[2], b[2]));
    c.Add(P(a[3], b[1]));
    St(zz, 4, c.Take());
    c.Add(P(a[2], b[3]));
    c.Add(P(a[3], b[2]));
    St(zz, 5, c.Take());
    c.Add(P(a[3], b[3]));
    St(zz, 6, c.Take());
    // The product is below 2^512, so after column 6 the remaining carry fits one limb and becomes
    // the top limb.
    St(zz, 7, static_cast<uint64_t>(c.acc));
}

// r (8 limbs) = a^2: the six cross products once, the sum doubled by a shift, then
// the four squares added along one carry chain. Scalars throughout (a loop over a
// small array here gets vectorised through memory, which is slower).
inline void Sqr4(const uint64_t* a, uint32_t* zz) {
    TAcc c;
    // x1..x6 are columns 1..6 of the cross sum of a[i]*a[j] for i < j; column 3 holds both
    // a[0]*a[3] and a[1]*a[2].
    c.Add(P(a[0], a[1]));
    const uint64_t x1 = c.Take();
    c.Add(P(a[0], a[2]));
    const uint64_t x2 = c.Take();
    c.Add(P(a[0], a[3]));
    c.Add(P(a[1], a[2]));
    const uint64_t x3 = c.Take();
    c.Add(P(a[1], a[3]));
    const uint64_t x4 = c.Take();
    c.Add(P(a[2], a[3]));
    const uint64_t x5 = c.Take();
    const uint64_t x6 = static_cast<uint64_t>(c.acc);
    // d is twice the cross sum: each limb is shifted up one bit and takes the top bit of the limb
    // below, x6 >> 63 becomes limb 7, and limb 0 is zero because no cross product lands there.
    const uint64_t d[8] = {0,
                           x1 << 1,
                           (x2 << 1) | (x1 >> 63),
                           (x3 << 1) | (x2 >> 63),
                           (x4 << 1) | (x3 >> 63),
                           (x5 << 1) | (x4 >> 63),
                           (x6 << 1) | (x5 >> 63),
                           x6 >> 63};
    u128 t = 0;
    // Each square a[i]^2 adds its low half to limb 2i and its high half to limb 2i+1 along one
    // chain; d, a half square and a carry of at most 1 stay below 2^65, so t carries 0 or 1.
    u128 sq = P(a[0], a[0]);
    t += static_cast<u128>(d[0]) + static_cast<uint64_t>(sq);
    St(zz, 0, static_cast<uint64_t>(t));
    t >>= 64;
    t += static_cast<u128>(d[1]) + static_cast<uint64_t>(sq >> 64);
    St(zz, 1, static_cast<uint64_t>(t));
    t >>= 64;
    sq = P(a[1], a[1]);
    t += static_cast<u128>(d[2]) + static_cast<uint64_t>(sq);
    St(zz, 2, static_cast<uint64_t>(t));
    t >>= 64;
    t += static_cast<u128>(d[3]) + static_cast<uint64_t>(sq >> 64);
    St(zz, 3, static_cast<uint64_t>(t));
    t >>= 64;
    sq = P(a[2], a[2]);
    t += static_cast<u128>(d[4]) + static_cast<uint64_t>(sq);
    St(zz, 4, static_cast<uint64_t>(t));
    t >>= 64;
    t += static_cast<u128>(d[5]) + static_cast<uint64_t>(sq >> 64);
    St(zz, 5, static_cast<uint64_t>(t));
    t >>= 64;
    sq = P(a[3], a[3]);
    t += static_cast<u128>(d[6]) + static_cast<uint64_t>(sq);
    St(zz, 6, static_cast<uint64_t>(t));
    t >>= 64;
    t += static_cast<u128>(d[7]) + static_cast<uint64_t>(sq >> 64);
    St(zz, 7, static_cast<uint64_t>(t));
}
}  // namespace

uint32_t TNat256::Add(const uint32_t* x, const uint32_t* y, uint32_t* z) {
    // Same carry chain as TNat::Add with the count fixed at 8, so the loop has no exit that
    // depends on the values.
    uint64_t c = 0;
    for (int i = 0; i < 8; ++i) {
        c += static_cast<uint64_t>(x[i]) + y[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

uint32_t TNat256::AddBothTo(const uint32_t* x, const uint32_t* y, uint32_t* z) {
    uint64_t c = 0;
    for (int i = 0; i < 8; ++i) {
        c += static_cast<uint64_t>(x[i]) + y[i] + z[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

uint32_t TNat256::AddTo(const uint32_t* x, uint32_t* z) {
    uint64_t c = 0;
    for (int i = 0; i < 8; ++i) {
        c += static_cast<uint64_t>(x[i]) + z[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

uint32_t TNat256::AddTo(const uint32_t* x, int32_t xOff, uint32_t* z, int32_t zOff, uint32_t cIn) {
    uint64_t c = cIn;
    for (int i = 0; i < 8; ++i) {
        c += static_cast<uint64_t>(x[xOff + i]) + z[zOff + i];
        z[zOff + i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

uint32_t TNat256::AddToEachOther(uint32_t* u, int32_t uOff, uint32_t* v, int32_t vOff) {
    uint64_t c = 0;
    for (int i = 0; i < 8; ++i) {
        c += static_cast<uint64_t>(u[uOff + i]) + v[vOff + i];
        u[uOff + i] = static_cast<uint32_t>(c);
        v[vOff + i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

int32_t TNat256::SubFrom(const uint32_t* x, uint32_t* z) {
    int64_t c = 0;
    for (int i = 0; i < 8; ++i) {
        c += static_cast<int64_t>(z[i]) - x[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<int32_t>(c);
}

int32_t TNat256::Sub(const uint32_t* x, const uint32_t* y, uint32_t* z) {
    int64_t c = 0;
    for (int i = 0; i < 8; ++i) {
        c += static_cast<int64_t>(x[i]) - y[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<int32_t>(c);
}

int32_t TNat256::Sub(const uint32_t* x, int32_t xOff, const uint32_t* y, int32_t yOff, uint32_t* z, int32_t zOff) {
    // The offset form moves the pointers and reuses the plain loop.
    return Sub(x + xOff, y + yOff, z + zOff);
}

void TNat256::Mul(const uint32_t* x, const uint32_t* y, uint32_t* zz) {
    uint64_t a[4], b[4];
    // Load4 turns the word arrays into limbs so Mul4 multiplies four limbs instead of eight words.
    Load4(x, a);
    Load4(y, b);
    Mul4(a, b, zz);
}

void TNat256::Mul(const uint32_t* x, int32_t xOff, const uint32_t* y, int32_t yOff, uint32_t* zz, int32_t zzOff) {
    Mul(x + xOff, y + yOff, zz + zzOff);
}

uint32_t TNat256::MulAddTo(const uint32_t* x, const uint32_t* y, uint32_t* zz) {
    uint64_t a[4], b[4], r[8];
    Load4(x, a);
    Load4(y, b);
    // Mul4 writes through St as 32-bit word pairs, so the 8-limb scratch r receives the 512-bit
    // product in limb order.
    Mul4(a, b, reinterpret_cast<uint32_t*>(r));
    u128 t = 0;
    for (int k = 0; k < 8; ++k) {
        // Words 2k and 2k+1 of zz are combined into one limb explicitly, then the sum limb goes
        // back through St.
        const uint64_t z = static_cast<uint64_t>(zz[2 * k]) | (static_cast<uint64_t>(zz[2 * k + 1]) << 32);
        t += static_cast<u128>(r[k]) + z;
        St(zz, k, static_cast<uint64_t>(t));
        t >>= 64;
    }
    // r + zz is below 2 * 2^512, so the carry left in t is 0 or 1.
    return static_cast<uint32_t>(t);
}

void TNat256::Square(const uint32_t* x, uint32_t* zz) {
    uint64_t a[4];
    Load4(x, a);
    Sqr4(a, zz);
}

void TNat256::Square(const uint32_t* x, int32_t xOff, uint32_t* zz, int32_t zzOff) { Square(x + xOff, zz + zzOff); }

uint64_t TNat256::Mul33Add(uint32_t w, const uint32_t* x, int32_t xOff, const uint32_t* y, int32_t yOff, uint32_t* z,
                           int32_t zOff) {
    // w below 2^31 keeps ww*xi + y + prev + c within 64 bits.
    ZD_CHECK((w >> 31) == 0);
    const uint64_t ww = w;
    uint64_t c = 0;
    uint32_t prev = 0;  // x shifted up one word
    for (int i = 0; i < 8; ++i) {
        const uint32_t xi = x[xOff + i];
        // Adding the previous x word at word i adds x * 2^32, so the loop forms y + w*x + 2^32*x
        // in one pass.
        c += ww * xi + y[yOff + i] + prev;
        z[zOff + i] = static_cast<uint32_t>(c);
        c >>= 32;
        prev = xi;
    }
    // x[7] belongs at word 8, above z, so it joins the carry in the returned value instead of
    // being written.
    return c + prev;
}

uint32_t TNat256::Mul33DWordAdd(uint32_t x, uint64_t y, uint32_t* z, int32_t zOff) {
    ZD_CHECK((x >> 31) == 0);
    ZD_CHECK(zOff >= 0 && zOff <= 4);
    // With y = y1*2^32 + y0, (2^32 + x) * y puts x*y0 at word zOff, x*y1 + y0 at zOff+1 and y1 at
    // zOff+2; zOff <= 4 keeps the four explicit writes within word 7.
    const uint64_t xx = x, y0 = static_cast<uint32_t>(y), y1 = y >> 32;
    uint64_t c = xx * y0 + z[zOff];
    z[zOff] = static_cast<uint32_t>(c);
    c >>= 32;
    c += xx * y1 + y0 + z[zOff + 1];
    z[zOff + 1] = static_cast<uint32_t>(c);
    c >>= 32;
    c += y1 + z[zOff + 2];
    z[zOff + 2] = static_cast<uint32_t>(c);
    c >>= 32;
    c += z[zOff + 3];
    z[zOff + 3] = static_cast<uint32_t>(c);
    c >>= 32;
    // With zOff = 4 the ripple starts at word 8, so IncAt touches nothing and returns 1 as the
    // carry out.
    return c == 0 ? 0 : TNat::IncAt(8, z, zOff + 4);
}

uint32_t TNat256::Mul33WordAdd(uint32_t x, uint32_t y, uint32_t* z, int32_t zOff) {
    ZD_CHECK((x >> 31) == 0);
    ZD_CHECK(zOff >= 0 && zOff <= 5);
    const uint64_t yy = y;
    // (2^32 + x) * y puts x*y at word zOff and y at word zOff+1; the carry then runs through
    // zOff+2, which zOff <= 5 keeps within word 7, and IncAt takes it on from zOff+3.
    uint64_t c = static_cast<uint64_t>(x) * yy + z[zOff];
    z[zOff] = static_cast<uint32_t>(c);
    c >>= 32;
    c += yy + z[zOff + 1];
    z[zOff + 1] = static_cast<uint32_t>(c);
    c >>= 32;
    c += z[zOff + 2];
    z[zOff + 2] = static_cast<uint32_t>(c);
    c >>= 32;
    return c == 0 ? 0 : TNat::IncAt(8, z, zOff + 3);
}

uint32_t TNat256::MulByWordAddTo(uint32_t x, const uint32_t* y, uint32_t* z) {
    uint64_t c = 0;
    const uint64_t xx = x;
    for (int i = 0; i < 8; ++i) {
        // As in TNat::MulWordAddTo, the product plus two words never exceeds 2^64-1.
        c += xx * y[i] + z[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

bool TNat256::Eq(const uint32_t* x, const uint32_t* y) {
    for (int i = 7; i >= 0; --i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

bool TNat256::Gte(const uint32_t* x, const uint32_t* y) {
    for (int i = 7; i >= 0; --i) {
        if (x[i] != y[i]) return x[i] > y[i];
    }
    return true;
}

bool TNat256::Gte(const uint32_t* x, int32_t xOff, const uint32_t* y, int32_t yOff) { return Gte(x + xOff, y + yOff); }

bool TNat256::IsZero(const uint32_t* x) {
    for (int i = 0; i < 8; ++i) {
        if (x[i] != 0) return false;
    }
    return true;
}

bool TNat256::IsOne(const uint32_t* x) {
    if (x[0] != 1) return false;
    for (int i = 1; i < 8; ++i) {
        if (x[i] != 0) return false;
    }
    return true;
}

void TNat256::FromBigInteger(const TBigInteger& x, uint32_t* z) {
    if (x.GetSignValue() < 0 || x.GetBitLength() > 256) throw EArgumentCryptoException("");
    const uint32_t* w = x.GetWordsLE();
    const int32_t n = x.GetMagnitudeLength();
    // Words at or above the magnitude length n are cleared, so all 8 words of z are always
    // written.
    for (int i = 0; i < 8; ++i) z[i] = i < n ? w[i] : 0;
}

std::vector<uint32_t> TNat256::FromBigInteger(const TBigInteger& x) {
    std::vector<uint32_t> z(8);
    FromBigInteger(x, z.data());
    return z;
}

TBigInteger TNat256::ToBigInteger(const uint32_t* x) { return TNat::ToBigInteger(8, x); }
