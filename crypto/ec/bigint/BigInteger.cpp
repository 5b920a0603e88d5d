// Arbitrary-precision signed integer: construction, conversions, comparison, bits
// and arithmetic. Magnitudes are stored least significant word first; every word
// routine below works on such arrays.
#include "crypto/ec/bigint/BigInteger.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

#include "crypto/ec/nat/Mod.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/SecureRandom.h"

namespace {

using Buf = std::shared_ptr<uint32_t[]>;

// The buffer is left uninitialised (make_shared_for_overwrite), so each routine must write every
// word it later reads. A count of zero or less still allocates one word, and Make drops it again
// when the value is zero.
Buf NewBuf(int32_t n) { return std::make_shared_for_overwrite<uint32_t[]>(static_cast<size_t>(n > 0 ? n : 1)); }

// Number of used words after dropping zero words at the top.
inline int32_t Normalized(const uint32_t* x, int32_t len) {
    while (len > 0 && x[len - 1] == 0) --len;
    // Make relies on this so that Flen always ends at a nonzero top word; an all-zero array gives
    // 0.
    return len;
}

// Byte -> bit length table (0 for 0, 1 for 1, 2 for 2..3, ..., 8 for 128..255).
struct TBitLengthTable {
    uint8_t v[256];
    // The table is filled at compile time. Each entry counts how often its index can be halved
    // before it reaches 0.
    constexpr TBitLengthTable() : v() {
        for (int i = 1; i < 256; ++i) {
            int b = 0;
            for (int t = i; t != 0; t >>= 1) ++b;
            v[i] = static_cast<uint8_t>(b);
        }
    }
};
// The table is constant-initialised, so BitLen works before Boot and during static initialisation.
constexpr TBitLengthTable BitLengthTable;

// The first nonzero byte from the top selects the table lookup. Example: 0x00012345 takes the
// second branch, 16 + length(0x01) = 17. An input of 0 gives 0.
inline int32_t BitLen(uint32_t w) {
    if ((w >> 24) != 0) return 24 + BitLengthTable.v[w >> 24];
    if ((w >> 16) != 0) return 16 + BitLengthTable.v[w >> 16];
    if ((w >> 8) != 0) return 8 + BitLengthTable.v[w >> 8];
    return BitLengthTable.v[w];
}

inline int32_t BitCnt(uint32_t i) {
    // Parallel popcount: set bits are summed in 2-bit fields, then 4-bit and 8-bit fields, and the
    // bytes are then folded together. The final mask keeps the 0..32 count; 0xFF gives 8.
    i = i - ((i >> 1) & 0x55555555u);
    i = (i & 0x33333333u) + ((i >> 2) & 0x33333333u);
    i = (i + (i >> 4)) & 0x0F0F0F0Fu;
    i += (i >> 8);
    i += (i >> 16);
    return static_cast<int32_t>(i & 0x3F);
}

inline int32_t MagBitLength(const uint32_t* x, int32_t len) {
    // Each full word below the top adds 32 bits, plus the top word's own length. This needs x to
    // be normalised so that its top word is nonzero.
    return len == 0 ? 0 : 32 * (len - 1) + BitLen(x[len - 1]);
}

// Compare two normalised magnitudes.
inline int32_t CompareMag(const uint32_t* x, int32_t xl, const uint32_t* y, int32_t yl) {
    // A length difference decides the comparison at once only because both inputs are normalised.
    if (xl != yl) return xl < yl ? -1 : 1;
    for (int32_t i = xl - 1; i >= 0; --i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

// z = x + y, z has max(xl, yl) + 1 words; returns the used length.
int32_t AddMag(const uint32_t* x, int32_t xl, const uint32_t* y, int32_t yl, uint32_t* z) {
    // After the swap x is the longer input, so the second loop only has to carry through x's upper
    // words.
    if (xl < yl) {
        std::swap(x, y);
        std::swap(xl, yl);
    }
    uint64_t c = 0;
    int32_t i = 0;
    for (; i < yl; ++i) {
        // c is at most 2(2^32 - 1) + 1, which fits in 64 bits.
        c += static_cast<uint64_t>(x[i]) + y[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    for (; i < xl; ++i) {
        c += x[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    // z[xl] is written even when the carry is 0, so callers must supply xl + 1 words.
    z[xl] = static_cast<uint32_t>(c);
    return c != 0 ? xl + 1 : xl;
}

// z = x - y for x >= y (z may alias x); z has xl words.
void SubMag(const uint32_t* x, int32_t xl, const uint32_t* y, int32_t yl, uint32_t* z) {
    // b is a signed borrow; the arithmetic shift leaves 0 or -1 for the next word.
    int64_t b = 0;
    int32_t i = 0;
    for (; i < yl; ++i) {
        b += static_cast<int64_t>(x[i]) - y[i];
        z[i] = static_cast<uint32_t>(b);
        b >>= 32;
    }
    for (; i < xl; ++i) {
        b += x[i];
        z[i] = static_cast<uint32_t>(b);
        b >>= 32;
    }
    // A leftover borrow would mean x < y; callers rule that out with CompareMag or a known order.
    ZD_CHECK(b == 0);
}

// z (xl + yl words, need not be zero) = x * y.
void MulMag(const uint32_t* x, int32_t xl, const uint32_t* y, int32_t yl, uint32_t* z) {
    // First row writes, later rows accumulate.
    {
        // The first row stores without reading z, so z may hold the garbage of a NewBuf buffer.
        uint64_t c = 0;
        const uint64_t a = x[0];
        for (int32_t j = 0; j < yl; ++j) {
            c += a * y[j];
            z[j] = static_cast<uint32_t>(c);
            c >>= 32;
        }
        z[yl] = static_cast<uint32_t>(c);
    }
    // Row i adds into z[i..i+yl-1] and stores z[i+yl] fresh, because no earlier row reached that
    // word. With a == 0 the products are skipped but the zero carry is still stored.
    for (int32_t i = 1; i < xl; ++i) {
        const uint64_t a = x[i];
        uint32_t* zi = z + i;
        uint64_t c = 0;
        if (a != 0) {
            for (int32_t j = 0; j < yl; ++j) {
                // a*y[j] + zi[j] + c is at most (2^32-1)^2 + 2(2^32-1) = 2^64 - 1, so it never
                // overflows.
                c += a * y[j] + zi[j];
                zi[j] = static_cast<uint32_t>(c);
                c >>= 32;
            }
        }
        zi[yl] = static_cast<uint32_t>(c);
    }
}

// The same products on 64-bit limbs (a word array of even length, least significant
// first, is a limb array on this little-endian machine; odd lengths are padded).
constexpr int32_t kMaxFastLimbs = 40;

// The stack arrays hold kMaxFastLimbs limbs, so each input may have at most 80 words; Multiply
// only calls this within that bound. For an odd length, the top limb is zeroed before the copy so
// that its upper half is padding.
void MulMag64(const uint32_t* x, int32_t xl, const uint32_t* y, int32_t yl, uint32_t* z) {
    using u128 = unsigned __int128;
    const int32_t ax = (xl + 1) / 2, ay = (yl + 1) / 2;
    uint64_t a[kMaxFastLimbs], b[kMaxFastLimbs], r[2 * kMaxFastLimbs];
    a[ax - 1] = 0;
    b[ay - 1] = 0;
    std::memcpy(a, x, 4 * static_cast<size_t>(xl));
    std::memcpy(b, y, 4 * static_cast<size_t>(yl));
    for (int32_t i = 0; i < ax; ++i) {
        const uint64_t ai = a[i];
        u128 c = 0;
        if (i == 0) {
            for (int32_t j = 0; j < ay; ++j) {
                c += static_cast<u128>(ai) * b[j];
                r[j] = static_cast<uint64_t>(c);
                c >>= 64;
            }
        } else {
            for (int32_t j = 0; j < ay; ++j) {
                // The u128 sum ai*b[j] + r[i+j] + c stays below 2^128 for the same reason as the
                // 32-bit rows.
                c += static_cast<u128>(ai) * b[j] + r[i + j];
                r[i + j] = static_cast<uint64_t>(c);
                c >>= 64;
            }
        }
        // Each row writes its top limb fresh, so r needs no clearing.
        r[i + ay] = static_cast<uint64_t>(c);
    }
    // The product fits xl + yl words; the padding words of r are zero.
    std::memcpy(z, r, 4 * static_cast<size_t>(xl + yl));
}

// The square is built in two passes. The first adds each cross product a[i]*a[j] with i < j once
// into r. The second doubles r by a one-bit left shift and adds the squares a[i]^2 at limb 2i.
void SquareMag64(const uint32_t* x, int32_t xl, uint32_t* z) {
    using u128 = unsigned __int128;
    const int32_t ax = (xl + 1) / 2;
    uint64_t a[kMaxFastLimbs], r[2 * kMaxFastLimbs];
    a[ax - 1] = 0;
    std::memcpy(a, x, 4 * static_cast<size_t>(xl));
    // r must be cleared here, because the cross-product rows read r[i+j] and start at j = i + 1.
    std::fill(r, r + 2 * ax, 0);
    for (int32_t i = 0; i < ax - 1; ++i) {
        const uint64_t ai = a[i];
        u128 c = 0;
        for (int32_t j = i + 1; j < ax; ++j) {
            c += static_cast<u128>(ai) * a[j] + r[i + j];
            r[i + j] = static_cast<uint64_t>(c);
            c >>= 64;
        }
        r[i + ax] = static_cast<uint64_t>(c);
    }
    uint64_t top = 0;
    u128 c = 0;
    for (int32_t i = 0; i < ax; ++i) {
        const u128 sq = static_cast<u128>(a[i]) * a[i];
        const uint64_t lo = r[2 * i], hi = r[2 * i + 1];
        // Each limb pair is shifted left one bit. top carries the bit that leaves the high limb
        // into the next pair's low limb.
        const uint64_t dlo = (lo << 1) | top;
        const uint64_t dhi = (hi << 1) | (lo >> 63);
        top = hi >> 63;
        c += static_cast<u128>(dlo) + static_cast<uint64_t>(sq);
        r[2 * i] = static_cast<uint64_t>(c);
        c >>= 64;
        c += static_cast<u128>(dhi) + static_cast<uint64_t>(sq >> 64);
        r[2 * i + 1] = static_cast<uint64_t>(c);
        c >>= 64;
    }
    // x^2 < 2^(64*xl), so 2*xl words (8*xl bytes) hold the whole square.
    std::memcpy(z, r, 8 * static_cast<size_t>(xl));
}

// z (2 * xl words) = x^2: each cross product once, doubled, plus the squares.
void SquareMag(const uint32_t* x, int32_t xl, uint32_t* z) {
    // Every cross-product row reads z[i+j] before writing, so z must start at zero. Example: x =
    // [3] has no cross products, so z becomes [9, 0].
    std::memset(z, 0, sizeof(uint32_t) * 2 * static_cast<size_t>(xl));
    for (int32_t i = 0; i < xl - 1; ++i) {
        const uint64_t a = x[i];
        uint64_t c = 0;
        for (int32_t j = i + 1; j < xl; ++j) {
            c += a * x[j] + z[i + j];
            z[i + j] = static_cast<uint32_t>(c);
            c >>= 32;
        }
        z[i + xl] = static_cast<uint32_t>(c);
    }
    // Double the cross products and add the squares.
    uint32_t top = 0;
    uint64_t c = 0;
    for (int32_t i = 0; i < xl; ++i) {
        const uint64_t sq = static_cast<uint64_t>(x[i]) * x[i];
        const uint32_t lo = z[2 * i], hi = z[2 * i + 1];
        // This is the 32-bit form of the doubling in SquareMag64: top moves the bit shifted out of
        // each high word into the next pair.
        const uint32_t dlo = (lo << 1) | top;
        const uint32_t dhi = (hi << 1) | (lo >> 31);
        top = hi >> 31;
        c += static_cast<uint64_t>(dlo) + static_cast<uint32_t>(sq);
        z[2 * i] = static_cast<uint32_t>(c);
        c >>= 32;
        c += static_cast<uint64_t>(dhi) + (sq >> 32);
        z[2 * i + 1] = static_cast<uint32_t>(c);
        c >>= 32;
    }
}

// Short division: q = x / d (q may alias x), returns the remainder.
uint32_t DivWord(const uint32_t* x, int32_t xl, uint32_t d, uint32_t* q) {
    // Words are processed from the top down. r < d keeps (r << 32) | x[i] below d * 2^32, so each
    // quotient digit fits one word. Writing q[i] after reading x[i] is what lets q alias x. d must
    // not be 0.
    uint64_t r = 0;
    for (int32_t i = xl - 1; i >= 0; --i) {
        const uint64_t cur = (r << 32) | x[i];
        if (q != nullptr) q[i] = static_cast<uint32_t>(cur / d);
        r = cur % d;
    }
    return static_cast<uint32_t>(r);
}

// Long division of normalised magnitudes u (m words) by v (n >= 2 words), u >= v.
// q gets m - n + 1 words (may be nullptr), r gets n words (may be nullptr).
void DivMag(const uint32_t* u, int32_t m, const uint32_t* v, int32_t n, uint32_t* q, uint32_t* r) {
    // This is schoolbook long division. Both operands are first shifted left so that v's top bit
    // is set, which keeps each trial quotient at most 2 too large. The s == 0 branches avoid a
    // shift by 32.
    const int s = std::countl_zero(v[n - 1]);
    std::vector<uint32_t> vn(static_cast<size_t>(n)), un(static_cast<size_t>(m) + 1);
    for (int32_t i = n - 1; i > 0; --i) vn[i] = s ? (v[i] << s) | (v[i - 1] >> (32 - s)) : v[i];
    vn[0] = v[0] << s;
    // un gets one extra word to hold the bits shifted out of u's top word.
    un[m] = s ? u[m - 1] >> (32 - s) : 0;
    for (int32_t i = m - 1; i > 0; --i) un[i] = s ? (u[i] << s) | (u[i - 1] >> (32 - s)) : u[i];
    un[0] = u[0] << s;
    const uint64_t b = 0x100000000ull;
    const uint64_t vtop = vn[n - 1], vnext = vn[n - 2];
    for (int32_t j = m - n; j >= 0; --j) {
        const uint64_t num = (static_cast<uint64_t>(un[j + n]) << 32) | un[j + n - 1];
        // The trial quotient divides the current top two words by v's top word. The while loop
        // lowers it using v's second word. Once rhat reaches 2^32, the test's shifted value no
        // longer fits in 64 bits, so the loop stops.
        uint64_t qhat = num / vtop;
        uint64_t rhat = num - qhat * vtop;
        while (qhat >= b || qhat * vnext > ((rhat << 32) | un[j + n - 2])) {
            --qhat;
            rhat += vtop;
            if (rhat >= b) break;
        }
        // Multiply and subtract.
        int64_t borrow = 0;
        uint64_t carry = 0;
        // This subtracts qhat * v from the window un[j..j+n]. carry holds the high halves of the
        // products and borrow the signed borrow of the subtraction.
        for (int32_t i = 0; i < n; ++i) {
            const uint64_t p = qhat * vn[i] + carry;
            carry = p >> 32;
            const int64_t t = static_cast<int64_t>(un[i + j]) - static_cast<int64_t>(p & 0xFFFFFFFFu) + borrow;
            un[i + j] = static_cast<uint32_t>(t);
            borrow = t >> 32;
        }
        int64_t t = static_cast<int64_t>(un[j + n]) - static_cast<int64_t>(carry) + borrow;
        un[j + n] = static_cast<uint32_t>(t);
        // A negative top word means qhat was still one too large, which can happen only rarely
        // after the correction loop.
        if (t < 0) {
            // qhat was one too large: add v back.
            --qhat;
            uint64_t c = 0;
            for (int32_t i = 0; i < n; ++i) {
                c += static_cast<uint64_t>(un[i + j]) + vn[i];
                un[i + j] = static_cast<uint32_t>(c);
                c >>= 32;
            }
            // The carry out of the add-back cancels the earlier borrow, and the 32-bit wrap
            // discards it.
            un[j + n] += static_cast<uint32_t>(c);
        }
        if (q != nullptr) q[j] = static_cast<uint32_t>(qhat);
    }
    if (r != nullptr) {
        // The remainder is shifted back right by s to undo the normalising shift.
        for (int32_t i = 0; i < n; ++i) r[i] = s ? (un[i] >> s) | (un[i + 1] << (32 - s)) : un[i];
    }
}

// z = x << n (z has xl + n/32 + 1 words); returns the used length.
int32_t ShiftLeftMag(const uint32_t* x, int32_t xl, int32_t n, uint32_t* z) {
    // Example: n = 37 gives nInts 1 and nBits 5, so one zero word is written and the rest shift by
    // 5 bits.
    const int32_t nInts = n >> 5, nBits = n & 31;
    std::memset(z, 0, sizeof(uint32_t) * static_cast<size_t>(nInts));
    if (nBits == 0) {
        std::memcpy(z + nInts, x, sizeof(uint32_t) * static_cast<size_t>(xl));
        // The top word is written in both branches, so Normalized can scan all nInts + xl + 1
        // words.
        z[nInts + xl] = 0;
    } else {
        uint32_t carry = 0;
        for (int32_t i = 0; i < xl; ++i) {
            z[nInts + i] = (x[i] << nBits) | carry;
            carry = x[i] >> (32 - nBits);
        }
        z[nInts + xl] = carry;
    }
    return Normalized(z, nInts + xl + 1);
}

// z = x >> n (z has xl - n/32 words, xl > n/32); returns the used length.
int32_t ShiftRightMag(const uint32_t* x, int32_t xl, int32_t n, uint32_t* z) {
    const int32_t nInts = n >> 5, nBits = n & 31;
    const int32_t zl = xl - nInts;
    if (nBits == 0) {
        // memmove lets z overlap x.
        std::memmove(z, x + nInts, sizeof(uint32_t) * static_cast<size_t>(zl));
    } else {
        for (int32_t i = 0; i < zl; ++i) {
            // The bit source above x's top word reads as 0. Example: n = 40 takes word pairs
            // starting one word up, shifted by 8 bits.
            const uint32_t hi = (nInts + i + 1 < xl) ? x[nInts + i + 1] : 0;
            z[i] = (x[nInts + i] >> nBits) | (hi << (32 - nBits));
        }
    }
    return Normalized(z, zl);
}

// -m^-1 mod 2^32 for odd m0.
uint32_t ModInverse32(uint32_t d) {
    // Returns d^-1 mod 2^32 for odd d. The start value is already correct modulo 16: for d = 3 it
    // is 11, and 33 ≡ 1 mod 16. Each step x(2 - dx) doubles the number of correct low bits.
    uint32_t x = d + (((d + 1u) & 4u) << 1);  // 4 bits
    x *= 2u - d * x;                          // 8
    x *= 2u - d * x;                          // 16
    x *= 2u - d * x;                          // 32
    return x;
}

uint64_t ModInverse64(uint64_t d) {
    // The same Newton scheme as ModInverse32; four steps take 4 correct bits to 64.
    uint64_t x = d + (((d + 1u) & 4u) << 1);
    x *= 2u - d * x;
    x *= 2u - d * x;
    x *= 2u - d * x;
    x *= 2u - d * x;
    return x;
}

// Montgomery context on a fixed odd modulus of n 64-bit limbs (R = 2^(64n)).
struct TMonty {
    // m is borrowed and must outlive the context.
    const uint64_t* m;
    int32_t n;
    uint64_t mDash;           // -m^-1 mod 2^64
    // Mul reuses this scratch, so calls on one TMonty object must not overlap.
    std::vector<uint64_t> t;  // n + 2 limbs of scratch

    TMonty(const uint64_t* mod, int32_t len, uint64_t mq)
        : m(mod), n(len), mDash(mq), t(static_cast<size_t>(len) + 2) {}

    // z = x * y / R mod m, all n limbs, x, y < m; z may alias x or y.
    void Mul(const uint64_t* x, const uint64_t* y, uint64_t* z) {
        using u128 = unsigned __int128;
        // Each outer step adds x[i]*y into T. It then adds u*m, which makes T[0] zero, and drops
        // that limb, dividing by 2^64. After n steps T = x*y/R mod m plus at most one m.
        uint64_t* T = t.data();
        std::memset(T, 0, sizeof(uint64_t) * (static_cast<size_t>(n) + 2));
        for (int32_t i = 0; i < n; ++i) {
            const uint64_t xi = x[i];
            u128 c = 0;
            for (int32_t j = 0; j < n; ++j) {
                c += static_cast<u128>(xi) * y[j] + T[j];
                T[j] = static_cast<uint64_t>(c);
                c >>= 64;
            }
            c += T[n];
            T[n] = static_cast<uint64_t>(c);
            T[n + 1] = static_cast<uint64_t>(c >> 64);
            // u is chosen so that T[0] + u*m[0] ≡ 0 mod 2^64; this holds because mDash is -m^-1
            // mod 2^64.
            const uint64_t u = T[0] * mDash;
            // Only the carry of the cancelled low limb is kept, since the limb itself is zero.
            c = (static_cast<u128>(u) * m[0] + T[0]) >> 64;
            for (int32_t j = 1; j < n; ++j) {
                c += static_cast<u128>(u) * m[j] + T[j];
                T[j - 1] = static_cast<uint64_t>(c);
                c >>= 64;
            }
            c += T[n];
            T[n - 1] = static_cast<uint64_t>(c);
            // The word above the product row is folded into the new top limb after the shift down.
            T[n] = T[n + 1] + static_cast<uint64_t>(c >> 64);
        }
        // T < 2m: subtract m once when T >= m.
        bool ge = T[n] != 0;
        if (!ge) {
            ge = true;
            for (int32_t i = n - 1; i >= 0; --i) {
                if (T[i] != m[i]) {
                    ge = T[i] > m[i];
                    break;
                }
            }
        }
        if (ge) {
            unsigned __int128 b = 0;
            for (int32_t i = 0; i < n; ++i) {
                // The result is built in T and copied or reduced into z only at the end, which is
                // why z may alias x or y.
                const unsigned __int128 d = static_cast<unsigned __int128>(T[i]) - m[i] - b;
                z[i] = static_cast<uint64_t>(d);
                b = (d >> 64) & 1u;
            }
        } else {
            std::memcpy(z, T, sizeof(uint64_t) * static_cast<size_t>(n));
        }
    }
};

// WindowExtraBits uses the index of the first entry not below the exponent's bit length. The last
// entry ends the search for any length.
const int32_t ExpWindowThresholds[8] = {7, 25, 81, 241, 673, 1793, 4609, 2147483647};

}  // namespace

// ---------------------------------------------------------------------------------
// Internal constructors and class constants.

struct TBigIntegerImpl {
    // Callers may pass an over-long len, because it is normalised here. A zero result keeps no
    // buffer and has Fsign 0. The caches start unknown: -1 for the bit counts, and 0 for FmQuote,
    // meaning not computed.
    static TBigInteger Make(int32_t sign, Buf buf, int32_t len) {
        TBigInteger r;
        r.FIsInitialized = true;
        r.FnBits = -1;
        r.FnBitLength = -1;
        r.FmQuote = 0;
        len = Normalized(buf.get(), len);
        if (len == 0 || sign == 0) {
            r.Fsign = 0;
            r.Flen = 0;
            return r;
        }
        r.Fsign = sign;
        r.Flen = len;
        r.Fbuf = std::move(buf);
        return r;
    }
    // The new value shares src's word buffer instead of copying it, so words must not change once
    // a value exists; the operations here build results in new buffers. The caches are reset
    // because the bit count of a negated value differs.
    static TBigInteger Share(int32_t sign, const TBigInteger& src) {
        TBigInteger r;
        r.FIsInitialized = true;
        r.FnBits = -1;
        r.FnBitLength = -1;
        r.FmQuote = 0;
        if (src.Flen == 0 || sign == 0) return r;
        r.Fsign = sign;
        r.Fbuf = src.Fbuf;
        r.Flen = src.Flen;
        return r;
    }
    static const uint32_t* W(const TBigInteger& x) { return x.Fbuf.get(); }
    // Only a bit count that is already cached as 1 counts. A power of two whose count is not
    // cached yet takes the general path, which gives the same result more slowly.
    static bool QuickPow2Check(const TBigInteger& x) { return x.Fsign > 0 && x.FnBits == 1; }
    static TBigInteger CreateUValueOf(uint64_t v);
    static TBigInteger CreateValueOf(int64_t v);
    static TBigInteger ModInversePow2(const TBigInteger& self, const TBigInteger& m);
    static TBigInteger ModPowMonty(const TBigInteger& b, const TBigInteger& e, const TBigInteger& m);
    static TBigInteger ModPowPlain(const TBigInteger& b, const TBigInteger& e, const TBigInteger& m);
    static TBigInteger LowBits(const TBigInteger& x, int32_t bits, int32_t sign);
    static TBigInteger Bitwise(const TBigInteger& a, const TBigInteger& b, int op);
    static TBigInteger ParseString(const std::string& str, int32_t radix);
    static uint32_t GetMQuote(const TBigInteger& m);
    static void SetBits(TBigInteger& x, int32_t bits) { x.FnBits = bits; }
    static void SetBitLength(TBigInteger& x, int32_t bl) { x.FnBitLength = bl; }
    static bool IsProbablePrimeImpl(const TBigInteger& n, int32_t certainty, bool randomlySelected);
};

namespace {

// The state is 0 before the start, 1 while Boot runs and 2 after it succeeds.
std::atomic<int> gBootState{0};  // 0 not started, 1 building, 2 done
// Built on first use, so the start-up never depends on the order of static initialisers.
std::recursive_mutex& BootLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Class constants (constant-initialised empty values until Boot fills them).
TBigInteger gSmall[17];
TBigInteger gZero, gOne, gTwo, gThree, gFour, gTen;
TBigInteger gRadix2, gRadix2E, gRadix8, gRadix8E, gRadix10, gRadix10E, gRadix16, gRadix16E;
std::vector<std::vector<int32_t>> gPrimeLists;
std::vector<int32_t> gPrimeProducts;
ISecureRandomPtr gRandomSource;

// The acquire load pairs with Boot's release store, so a thread that sees 2 also sees every
// constant Boot wrote.
inline void EnsureBoot() {
    if (gBootState.load(std::memory_order_acquire) != 2) TBigInteger::Boot();
}

inline const TBigInteger& Z() {
    EnsureBoot();
    return gZero;
}
inline const TBigInteger& O() {
    EnsureBoot();
    return gOne;
}

[[noreturn]] void ThrowArith(const char* msg) { throw EArithmeticCryptoException(msg); }

}  // namespace

// Boot calls functions that reach EnsureBoot again on the same thread (Pow calls O()). The
// recursive lock and state 1 make those calls return at once, with the constants only partly set.
// Those inner calls may therefore only read constants that are already assigned, which is why gOne
// is set before the Pow calls.
void TBigInteger::Boot() {
    if (gBootState.load(std::memory_order_acquire) == 2) return;
    std::lock_guard<std::recursive_mutex> lock(BootLock());
    // A second thread waits on the lock. It then sees 2 and returns, or it sees 0 after a failed
    // attempt and builds again.
    if (gBootState.load(std::memory_order_relaxed) != 0) return;  // done, or building on this thread
    gBootState.store(1, std::memory_order_relaxed);
    try {
        // Prime lists: odd primes 3..1289 in 64 lists (8, 5, 5, 4 x 7, then 3 x 54).
        std::vector<int32_t> primes;
        for (int32_t p = 3; p <= 1289; p += 2) {
            bool isPrime = true;
            for (int32_t d = 3; d * d <= p; d += 2) {
                if (p % d == 0) {
                    isPrime = false;
                    break;
                }
            }
            if (isPrime) primes.push_back(p);
        }
        ZD_CHECK(primes.size() == 208);
        gPrimeLists.clear();
        size_t pos = 0;
        for (int32_t i = 0; i < 64; ++i) {
            // The list sizes keep each list's product within int32_t. For example, the last list
            // 1279 * 1283 * 1289 = 2115193573. This lets trial division use one DivWord per list.
            const size_t count = i == 0 ? 8 : (i <= 2 ? 5 : (i <= 9 ? 4 : 3));
            gPrimeLists.emplace_back(primes.begin() + static_cast<ptrdiff_t>(pos),
                                     primes.begin() + static_cast<ptrdiff_t>(pos + count));
            pos += count;
        }
        ZD_CHECK(pos == primes.size());

        TSecureRandom::Boot();
        // gRandomSource supplies Arbitrary and the Miller-Rabin bases.
        gRandomSource = TSecureRandom::Create();

        gZero = TBigIntegerImpl::Make(0, nullptr, 0);
        // Zero gets its caches set to 0 here, so reading its bit count or length never writes to
        // the shared constant.
        TBigIntegerImpl::SetBits(gZero, 0);
        TBigIntegerImpl::SetBitLength(gZero, 0);
        gSmall[0] = gZero;
        for (int32_t i = 1; i <= 16; ++i) gSmall[i] = TBigIntegerImpl::CreateUValueOf(static_cast<uint64_t>(i));
        // Fill the caches of the shared constants now, so that they are only read once
        // the start-up is over (values handed out by ValueOf are copies anyway).
        for (int32_t i = 1; i <= 16; ++i) {
            (void)gSmall[i].GetBitLength();
            (void)gSmall[i].GetBitCount();
            // The Montgomery quote is only computed for odd values, the only ones GetMQuote
            // serves.
            if ((i & 1) != 0) (void)TBigIntegerImpl::GetMQuote(gSmall[i]);
        }
        // gOne must be assigned before the Pow calls below, whose re-entrant O() reads it while
        // Boot is still running.
        gOne = gSmall[1];
        gTwo = gSmall[2];
        gThree = gSmall[3];
        gFour = gSmall[4];
        gTen = gSmall[10];

        gRadix2 = gTwo;
        // gTwo's bit count is cached as 1, so Pow(1) takes the shift path and returns a fresh
        // value; Completed then fills that value's caches.
        gRadix2E = gRadix2.Pow(1).Completed();
        gRadix8 = gSmall[8];
        gRadix8E = gRadix8.Pow(1).Completed();
        gRadix10 = gTen;
        // 10^19 and 16^16 match the digit chunks of ParseString: 19 decimal digits and 16 hex
        // digits per step.
        gRadix10E = gRadix10.Pow(19).Completed();
        gRadix16 = gSmall[16];
        gRadix16E = gRadix16.Pow(16).Completed();

        gPrimeProducts.clear();
        for (const auto& list : gPrimeLists) {
            int32_t product = 1;
            for (int32_t p : list) product *= p;
            gPrimeProducts.push_back(product);
        }
    } catch (...) {
        // After a failure the state returns to 0, so the next EnsureBoot retries; the exception
        // still reaches the caller.
        gBootState.store(0, std::memory_order_release);
        throw;
    }
    // The release store publishes all constants together with state 2.
    gBootState.store(2, std::memory_order_release);
}

// Each accessor starts the class constants first, so it can be called before anything else.
const TBigInteger& TBigInteger::Zero() { return Z(); }
const TBigInteger& TBigInteger::One() { return O(); }
const TBigInteger& TBigInteger::Two() {
    EnsureBoot();
    return gTwo;
}
const TBigInteger& TBigInteger::Three() {
    EnsureBoot();
    return gThree;
}
const TBigInteger& TBigInteger::Four() {
    EnsureBoot();
    return gFour;
}
const TBigInteger& TBigInteger::Ten() {
    EnsureBoot();
    return gTen;
}

// ---------------------------------------------------------------------------------
// Construction

TBigInteger TBigIntegerImpl::CreateUValueOf(uint64_t v) {
    const uint32_t hi = static_cast<uint32_t>(v >> 32), lo = static_cast<uint32_t>(v);
    // A value with a nonzero high half takes two words. Make's normalisation is not needed for it,
    // since hi is nonzero.
    if (hi != 0) {
        Buf b = NewBuf(2);
        b[0] = lo;
        b[1] = hi;
        return Make(1, std::move(b), 2);
    }
    if (lo != 0) {
        Buf b = NewBuf(1);
        b[0] = lo;
        TBigInteger r = Make(1, std::move(b), 1);
        // Single-word powers of two cache their bit count as 1, so QuickPow2Check sees them at
        // once. For example, 8 caches FnBits 1.
        if ((lo & (lo - 1)) == 0) r.FnBits = 1;
        return r;
    }
    return Z();
}

TBigInteger TBigIntegerImpl::CreateValueOf(int64_t v) {
    if (v >= 0) return CreateUValueOf(static_cast<uint64_t>(v));
    // -INT64_MIN overflows, so -2^63 is built as Not(2^63 - 1) = -(2^63 - 1) - 1.
    if (v == INT64_MIN) return CreateValueOf(~v).Not();
    return CreateValueOf(-v).Negate();
}

TBigInteger TBigInteger::ValueOf(int64_t value) {
    // The values 0..16 return copies of the boot-time constants, which share their buffers and
    // filled caches.
    if (value >= 0 && value <= 16) {
        EnsureBoot();
        return gSmall[value];
    }
    return TBigIntegerImpl::CreateValueOf(value);
}

namespace {
// Magnitude from big-endian bytes.
TBigInteger FromBytesUnsigned(int32_t sign, const uint8_t* p, size_t n) {
    // Leading zero bytes are skipped so that the word count matches the value.
    while (n > 0 && *p == 0) {
        ++p;
        --n;
    }
    if (n == 0) return TBigIntegerImpl::Make(0, nullptr, 0);
    const int32_t words = static_cast<int32_t>((n + 3) / 4);
    Buf b = NewBuf(words);
    for (int32_t i = 0; i < words; ++i) {
        uint32_t w = 0;
        // Word i takes the up to four bytes ending at byte n - 4i. Example: n = 5 gives word 0
        // from bytes 1..4 and word 1 from byte 0.
        const ptrdiff_t end = static_cast<ptrdiff_t>(n) - 4 * i;  // one past the last byte of word i
        const ptrdiff_t start = std::max<ptrdiff_t>(0, end - 4);
        for (ptrdiff_t k = start; k < end; ++k) w = (w << 8) | p[k];
        b[i] = w;
    }
    return TBigIntegerImpl::Make(sign, std::move(b), words);
}
}  // namespace

TBigInteger TBigInteger::Create(int32_t sign, const uint8_t* bytes, size_t length) {
    if (sign < -1 || sign > 1) throw EFormatCryptoException("Invalid Sign Value");
    // Sign 0 gives zero whatever the bytes hold.
    if (sign == 0) return TBigIntegerImpl::Make(0, nullptr, 0);
    return FromBytesUnsigned(sign, bytes, length);
}

TBigInteger TBigInteger::Create(int32_t sign, const TBytes& bytes) { return Create(sign, bytes.data(), bytes.size()); }

TBigInteger TBigInteger::Create(int32_t sign, const TBytes& bytes, int32_t offset, int32_t length) {
    if (sign < -1 || sign > 1) throw EFormatCryptoException("Invalid Sign Value");
    // offset and length must lie inside bytes.
    ZD_CHECK(offset >= 0 && length >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(length) <= bytes.size());
    return Create(sign, bytes.data() + offset, static_cast<size_t>(length));
}

TBigInteger TBigInteger::Create(const TBytes& bytes) { return Create(bytes, 0, static_cast<int32_t>(bytes.size())); }

TBigInteger TBigInteger::Create(const TBytes& bytes, int32_t offset, int32_t length) {
    // The bytes are read as big-endian two's complement. An empty range is refused, because it
    // holds no sign bit.
    if (length == 0) throw EFormatCryptoException("Zero length BigInteger");
    ZD_CHECK(offset >= 0 && length > 0 && static_cast<size_t>(offset) + static_cast<size_t>(length) <= bytes.size());
    const uint8_t* p = bytes.data() + offset;
    // A clear top bit means a non-negative value, whose bytes are the magnitude itself.
    if ((p[0] & 0x80) == 0) return FromBytesUnsigned(1, p, static_cast<size_t>(length));
    // Negative: magnitude = two's complement of the bytes.
    TBytes mag(p, p + length);
    // Inverting and adding one gives the magnitude. Example: FF 00 becomes 00 FF, then 01 00 =
    // 256, so the value is -256.
    for (auto& b : mag) b = static_cast<uint8_t>(~b);
    for (size_t i = mag.size(); i-- > 0;) {
        if (++mag[i] != 0) break;
    }
    return FromBytesUnsigned(-1, mag.data(), mag.size());
}

TBigInteger TBigInteger::Create(int32_t signum, const std::vector<uint32_t>& mag, bool checkMag) {
    const int32_t n = static_cast<int32_t>(mag.size());
    Buf b = NewBuf(n);
    // mag is most significant word first; the storage is least significant first, so the words are
    // reversed.
    for (int32_t i = 0; i < n; ++i) b[i] = mag[static_cast<size_t>(n - 1 - i)];
    // Without checkMag the caller promises there is no leading zero word. With checkMag, leading
    // zero words are removed by Make's normalisation.
    if (!checkMag) ZD_CHECK(n == 0 || mag[0] != 0);
    return TBigIntegerImpl::Make(n == 0 ? 0 : signum, std::move(b), n);
}

TBigInteger TBigInteger::Create(int32_t sizeInBits, const std::shared_ptr<IRandom>& random) {
    if (sizeInBits < 0) throw EArgumentCryptoException("sizeInBits must be non-negative");
    if (sizeInBits == 0) return Z();
    ZD_CHECK(random != nullptr);
    const int32_t nBytes = (sizeInBits + 7) / 8;
    TBytes buf(static_cast<size_t>(nBytes));
    random->NextBytes(buf);
    // The unused top bits of the first byte are masked off. Example: sizeInBits 10 uses 2 bytes
    // with excess 6, so buf[0] is masked with 0x03.
    const int32_t excess = 8 * nBytes - sizeInBits;
    buf[0] &= static_cast<uint8_t>(0xFFu >> excess);
    TBigInteger r = FromBytesUnsigned(1, buf.data(), buf.size());
    // The random bytes are wiped once the value has been built from them.
    SecureZero(buf.data(), buf.size());
    return r;
}

TBigInteger TBigInteger::Arbitrary(int32_t sizeInBits) {
    EnsureBoot();
    // This draws from the shared source started by Boot.
    return Create(sizeInBits, std::static_pointer_cast<IRandom>(gRandomSource));
}

// ---------------------------------------------------------------------------------
// Text parsing

namespace {
[[noreturn]] void ThrowConvert(const std::string& text) {
    throw EFormatCryptoException("'" + text + "' is not a valid integer value");
}

int DigitValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}
}  // namespace

// The digits are first checked, then multiplied into little-endian words in chunks of up to 19
// decimal, 16 hex, or 1 binary or octal digit. Each chunk holds at most 64 bits, which keeps v
// within uint64_t.
TBigInteger TBigIntegerImpl::ParseString(const std::string& str, int32_t radix) {
    if (str.empty()) throw EFormatCryptoException("Zero length BigInteger");
    int32_t chunk;
    switch (radix) {
        case 2:
        case 8: chunk = 1; break;
        case 10: chunk = 19; break;
        case 16: chunk = 16; break;
        default: throw EFormatCryptoException("Only bases 2, 8, 10, or 16 allowed");
    }
    size_t index = 0;
    int32_t sign = 1;
    if (str[0] == '-') {
        // A lone "-" has no digits.
        if (str.size() == 1) throw EFormatCryptoException("Zero length BigInteger");
        sign = -1;
        index = 1;
    }
    // Every character must be a digit of the radix (decimal digits above the radix in
    // radix 2 and 8 have their own message).
    for (size_t i = index; i < str.size(); ++i) {
        const int d = DigitValue(str[i]);
        const bool decimalOk = str[i] >= '0' && str[i] <= '9';
        // Radix 2, 8 and 10 accept only '0'..'9' at this step. A letter such as 'a' in radix 10 is
        // reported by ThrowConvert with that one character, and a 2 in radix 2 gets the radix
        // message below.
        if (radix == 16 ? d < 0 : !decimalOk) ThrowConvert(std::string(1, str[i]));
        if (radix == 2 && d >= 2) throw EFormatCryptoException("Bad Character in radix 2 string: " + str);
        if (radix == 8 && d >= 8) throw EFormatCryptoException("Bad Character in radix 8 string: " + str);
    }
    while (index < str.size() && DigitValue(str[index]) == 0) ++index;
    if (index >= str.size()) return Z();

    // Accumulate little-endian words directly: b = b * radix^k + v per step.
    const size_t digits = str.size() - index;
    std::vector<uint32_t> acc;
    // The reserve assumes about 4 bits per digit. It is only a hint, because acc grows as needed.
    acc.reserve(digits * 4 / 32 + 2);
    // A multiplier that fits in 32 bits is applied in place. A larger one, 10^19 for a full
    // decimal chunk, goes through a new buffer three words longer, since acc*mul + add can grow by
    // up to three words.
    auto mulAdd = [&acc](uint64_t mul, uint64_t add) {
        // acc = acc * mul + add, mul < 2^64 handled as two 32-bit halves when needed.
        if ((mul >> 32) == 0) {
            unsigned __int128 c = add;
            for (auto& w : acc) {
                c += static_cast<unsigned __int128>(w) * static_cast<uint32_t>(mul);
                w = static_cast<uint32_t>(c);
                c >>= 32;
            }
            while (c != 0) {
                acc.push_back(static_cast<uint32_t>(c));
                c >>= 32;
            }
        } else {
            unsigned __int128 c = add;
            std::vector<uint32_t> out(acc.size() + 3, 0);
            for (size_t i = 0; i < acc.size(); ++i) {
                c += static_cast<unsigned __int128>(acc[i]) * mul + out[i];
                out[i] = static_cast<uint32_t>(c);
                c >>= 32;
            }
            for (size_t i = acc.size(); c != 0; ++i) {
                c += out[i];
                out[i] = static_cast<uint32_t>(c);
                c >>= 32;
            }
            acc.swap(out);
        }
    };
    size_t pos = index;
    while (pos < str.size()) {
        // The last chunk may be shorter; mul is then radix^k for that shorter k. Example: a
        // 20-digit decimal text takes a 19-digit chunk (mul 10^19, second branch), then a 1-digit
        // chunk (mul 10).
        const size_t k = std::min<size_t>(static_cast<size_t>(chunk), str.size() - pos);
        uint64_t v = 0, mul = 1;
        for (size_t i = 0; i < k; ++i) {
            v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(DigitValue(str[pos + i]));
        }
        for (size_t i = 0; i < k; ++i) {
            // 16^16 = 2^64 does not fit in mul, so a full hex chunk skips the loop and is handled
            // by the word shift below.
            if (radix == 16 && k == 16) break;
            mul *= static_cast<uint64_t>(radix);
        }
        if (radix == 16 && k == 16) {
            // Multiply by 2^64: shift by two words.
            acc.insert(acc.begin(), 2, 0u);
            acc[0] = static_cast<uint32_t>(v);
            acc[1] = static_cast<uint32_t>(v >> 32);
        } else {
            mulAdd(mul, v);
        }
        pos += k;
    }
    const int32_t n = static_cast<int32_t>(acc.size());
    Buf b = NewBuf(n);
    std::copy(acc.begin(), acc.end(), b.get());
    // Make removes the zero top words left by mulAdd's wider buffers.
    return Make(sign, std::move(b), n);
}

TBigInteger TBigInteger::Create(const std::string& str, int32_t radix) {
    return TBigIntegerImpl::ParseString(str, radix);
}

TBigInteger TBigInteger::Create(const std::string& str) { return TBigIntegerImpl::ParseString(str, 10); }

// ---------------------------------------------------------------------------------
// Reading

int32_t TBigInteger::GetBitLength() const {
    // The length is computed on first use and kept in the cache. Zero has length 0.
    if (FnBitLength == -1) {
        if (Fsign == 0) {
            FnBitLength = 0;
        } else {
            const uint32_t* w = Fbuf.get();
            int32_t bl = MagBitLength(w, Flen);
            // In two's complement, -2^k needs one bit less than its magnitude. Example: -8 gives
            // 3, while -9 keeps 4.
            if (Fsign < 0) {
                // -2^k needs one bit less than its magnitude.
                bool pow2 = (w[Flen - 1] & (w[Flen - 1] - 1)) == 0;
                for (int32_t i = 0; pow2 && i < Flen - 1; ++i) pow2 = w[i] == 0;
                if (pow2) --bl;
            }
            FnBitLength = bl;
        }
    }
    return FnBitLength;
}

// Fills every cache on a copy. Boot uses it so that shared constants are only ever read
// afterwards. The Montgomery quote is filled only for positive odd values.
TBigInteger TBigInteger::Completed() const {
    TBigInteger r = *this;
    (void)r.GetBitLength();
    (void)r.GetBitCount();
    if (r.Fsign > 0 && (r.Fbuf[0] & 1u) != 0) (void)TBigIntegerImpl::GetMQuote(r);
    return r;
}

int32_t TBigInteger::GetBitCount() const {
    if (FnBits == -1) {
        if (Fsign < 0) {
            // A negative value counts the bits of Not(), that is |value| - 1: the bits that differ
            // from the sign. Example: -8 counts the bits of 7, giving 3.
            FnBits = Not().GetBitCount();
        } else {
            int32_t sum = 0;
            const uint32_t* w = Fbuf.get();
            for (int32_t i = 0; i < Flen; ++i) sum += BitCnt(w[i]);
            FnBits = sum;
        }
    }
    return FnBits;
}

int32_t TBigInteger::GetLowestSetBit() const {
    // The search below always stops, because a nonzero value has a nonzero word. The magnitude's
    // lowest set bit is also the two's complement's lowest set bit.
    if (Fsign == 0) return -1;
    const uint32_t* w = Fbuf.get();
    int32_t i = 0;
    while (w[i] == 0) ++i;
    // Example: a lowest nonzero word 1 holding 0x10 gives 32 + 4 = 36.
    return 32 * i + std::countr_zero(w[i]);
}

bool TBigInteger::TestBit(int32_t n) const {
    if (n < 0) throw EArithmeticCryptoException("Bit Position must not be Negative");
    const uint32_t* w = Fbuf.get();
    // Bits beyond the stored words read as 0, so zero, whose buffer may be null, is never read.
    auto magBit = [&](int32_t k) -> bool {
        const int32_t wi = k >> 5;
        return wi < Flen && ((w[wi] >> (k & 31)) & 1u) != 0;
    };
    if (Fsign >= 0) return magBit(n);
    // Two's complement of -|v|: bits below the lowest set bit are 0, that bit is 1, the
    // rest are the complement of the magnitude's bits.
    const int32_t low = GetLowestSetBit();
    if (n < low) return false;
    if (n == low) return true;
    // Example: -4 is ...11100. Its magnitude 100 has low 2, so bit 1 is false, bit 2 is true, and
    // bit 3 is the complement of magnitude bit 3, which is true.
    return !magBit(n);
}

bool TBigInteger::IsEven() const { return Fsign == 0 || (Fbuf[0] & 1u) == 0; }

// Returns the low 64 bits of the two's complement value, so larger values wrap. Example: -1 turns
// v = 1 into ~1 + 1, which is all ones.
int64_t TBigInteger::GetInt64Value() const {
    if (Fsign == 0) return 0;
    uint64_t v = Fbuf[0];
    if (Flen > 1) v |= static_cast<uint64_t>(Fbuf[1]) << 32;
    if (Fsign < 0) v = ~v + 1;
    return static_cast<int64_t>(v);
}

// Keeps only the low 32 bits of the 64-bit result.
int32_t TBigInteger::GetInt32Value() const { return static_cast<int32_t>(static_cast<uint32_t>(GetInt64Value())); }

std::vector<uint32_t> TBigInteger::GetMagnitude() const {
    std::vector<uint32_t> r(static_cast<size_t>(Flen));
    // The words come out most significant first, the order the vector overload of Create reads.
    for (int32_t i = 0; i < Flen; ++i) r[static_cast<size_t>(i)] = Fbuf[Flen - 1 - i];
    return r;
}

// ---------------------------------------------------------------------------------
// Comparison and hashing

int32_t TBigInteger::CompareTo(const TBigInteger& value) const {
    if (Fsign < value.Fsign) return -1;
    if (Fsign > value.Fsign) return 1;
    if (Fsign == 0) return 0;
    // The signs are equal here, so a negative sign flips the order of the magnitudes.
    return Fsign * CompareMag(Fbuf.get(), Flen, value.Fbuf.get(), value.Flen);
}

bool TBigInteger::IsEqualMagnitude(const TBigInteger& x) const {
    if (Flen != x.Flen) return false;
    // memcmp is correct only because both values are normalised.
    return Flen == 0 || std::memcmp(Fbuf.get(), x.Fbuf.get(), sizeof(uint32_t) * static_cast<size_t>(Flen)) == 0;
}

bool TBigInteger::Equals(const TBigInteger& other) const { return Fsign == other.Fsign && IsEqualMagnitude(other); }

int32_t TBigInteger::GetHashCode() const {
    // The length and the top and bottom words feed the hash, and negative values are complemented;
    // equal values always give equal hashes.
    uint32_t h = static_cast<uint32_t>(Flen);
    if (Flen > 0) {
        h ^= Fbuf[Flen - 1];
        if (Flen > 1) h ^= Fbuf[0];
    }
    if (Fsign < 0) h = ~h;
    return static_cast<int32_t>(h);
}

// When the values are equal, Max and Min both return value.
TBigInteger TBigInteger::Max(const TBigInteger& value) const { return CompareTo(value) > 0 ? *this : value; }
TBigInteger TBigInteger::Min(const TBigInteger& value) const { return CompareTo(value) < 0 ? *this : value; }

// ---------------------------------------------------------------------------------
// Bit operations

TBigInteger TBigInteger::ShiftLeft(int32_t n) const {
    if (Fsign == 0) return Z();
    if (n == 0) return *this;
    if (n < 0) {
        // -INT32_MIN does not exist; a right shift by 2^31 passes every bit length.
        if (n == INT32_MIN) return Fsign < 0 ? TBigIntegerImpl::CreateValueOf(-1) : Z();
        return ShiftRight(-n);
    }
    // The result's bit length must stay representable.
    if (GetBitLength() > INT32_MAX - n) ThrowArith("Result too Large");
    // The extra word takes the bits shifted out of the top word.
    const int32_t zl = Flen + (n >> 5) + 1;
    Buf b = NewBuf(zl);
    const int32_t used = ShiftLeftMag(Fbuf.get(), Flen, n, b.get());
    TBigInteger r = TBigIntegerImpl::Make(Fsign, std::move(b), used);
    const int32_t bits = GetBitCount();
    // A positive bit count is unchanged. A negative count grows by n, because |x|*2^n - 1 = (|x| -
    // 1)*2^n + (2^n - 1). Example: -1 (count 0) shifted by 3 gives -8 (count 3).
    r.FnBits = Fsign > 0 ? bits : bits + n;
    // The bit length grows by n only when it is already known; otherwise it is left for
    // GetBitLength.
    if (FnBitLength != -1) r.FnBitLength = FnBitLength + n;
    return r;
}

TBigInteger TBigInteger::ShiftRight(int32_t n) const {
    if (n == 0) return *this;
    if (n < 0) {
        if (n == INT32_MIN) {
            if (Fsign == 0) return Z();
            ThrowArith("Result too Large");
        }
        return ShiftLeft(-n);
    }
    // Shifting out every bit gives 0, or -1 for a negative value.
    if (n >= GetBitLength()) return Fsign < 0 ? TBigIntegerImpl::CreateValueOf(-1) : Z();
    const int32_t zl = Flen - (n >> 5);
    Buf b = NewBuf(zl);
    const int32_t used = ShiftRightMag(Fbuf.get(), Flen, n, b.get());
    return TBigIntegerImpl::Make(Fsign, std::move(b), used);
}

TBigInteger TBigInteger::Negate() const {
    if (Fsign == 0) return *this;
    // The negation shares the buffer.
    TBigInteger r = TBigIntegerImpl::Share(-Fsign, *this);
    return r;
}

TBigInteger TBigInteger::Abs() const { return Fsign < 0 ? Negate() : *this; }

TBigInteger TBigInteger::Inc() const {
    if (Fsign == 0) return O();
    if (Fsign > 0) {
        Buf b = NewBuf(Flen + 1);
        const uint32_t one = 1;
        const int32_t used = AddMag(Fbuf.get(), Flen, &one, 1, b.get());
        return TBigIntegerImpl::Make(1, std::move(b), used);
    }
    // For a negative value, adding one shrinks the magnitude. -1 gives magnitude 0, which Make
    // turns into zero.
    Buf b = NewBuf(Flen);
    const uint32_t one = 1;
    SubMag(Fbuf.get(), Flen, &one, 1, b.get());
    return TBigIntegerImpl::Make(-1, std::move(b), Flen);
}

// Not(x) = -(x + 1). Example: Not(5) = -6 and Not(-1) = 0.
TBigInteger TBigInteger::Not() const { return Inc().Negate(); }

// op: 0 and, 1 or, 2 xor, 3 and-not.
TBigInteger TBigIntegerImpl::Bitwise(const TBigInteger& a, const TBigInteger& b, int op) {
    // Word source of an operand: its magnitude when positive, the complemented words
    // of |operand| - 1 when negative (two's complement with sign extension).
    auto source = [](const TBigInteger& x, std::vector<uint32_t>& out) -> bool {
        out.assign(W(x), W(x) + x.Flen);
        if (x.Fsign >= 0) return false;
        for (auto& w : out) {  // subtract 1
            if (w-- != 0) break;
        }
        return true;
    };
    std::vector<uint32_t> aw, bw;
    const bool aNeg = source(a, aw);
    bool bNeg = source(b, bw);
    // Flipping bNeg alone makes y the complement of b in both cases: ~b for a positive b, and |b|
    // - 1 for a negative b.
    if (op == 3) bNeg = !bNeg;  // and-not: and with the complement of b
    const size_t n = std::max(aw.size(), bw.size());
    aw.resize(n, 0);
    bw.resize(n, 0);
    // The result's sign is the operation applied to the operands' infinite sign bits.
    bool rNeg;
    switch (op) {
        case 0:
        case 3: rNeg = aNeg && bNeg; break;
        case 1: rNeg = aNeg || bNeg; break;
        default: rNeg = aNeg != bNeg; break;
    }
    Buf z = NewBuf(static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const uint32_t x = aNeg ? ~aw[i] : aw[i];
        const uint32_t y = bNeg ? ~bw[i] : bw[i];
        uint32_t r;
        switch (op) {
            case 0:
            case 3: r = x & y; break;
            case 1: r = x | y; break;
            default: r = x ^ y; break;
        }
        z[i] = rNeg ? ~r : r;
    }
    TBigInteger v = Make(1, std::move(z), static_cast<int32_t>(n));
    return rNeg ? v.Not() : v;
}

TBigInteger TBigInteger::And(const TBigInteger& value) const {
    // These shortcuts also keep zero, which has no words, out of Bitwise.
    if (Fsign == 0 || value.Fsign == 0) return Z();
    return TBigIntegerImpl::Bitwise(*this, value, 0);
}

TBigInteger TBigInteger::Or(const TBigInteger& value) const {
    if (Fsign == 0) return value;
    if (value.Fsign == 0) return *this;
    return TBigIntegerImpl::Bitwise(*this, value, 1);
}

TBigInteger TBigInteger::Xor(const TBigInteger& value) const {
    if (Fsign == 0) return value;
    if (value.Fsign == 0) return *this;
    return TBigIntegerImpl::Bitwise(*this, value, 2);
}

TBigInteger TBigInteger::AndNot(const TBigInteger& value) const {
    if (Fsign == 0) return Z();
    if (value.Fsign == 0) return *this;
    return TBigIntegerImpl::Bitwise(*this, value, 3);
}

TBigInteger TBigInteger::SetBit(int32_t n) const {
    if (n < 0) throw EArithmeticCryptoException("Bit Address less than Zero");
    // An already set bit returns this value unchanged, sharing its buffer.
    if (TestBit(n)) return *this;
    return Or(O().ShiftLeft(n));
}

TBigInteger TBigInteger::ClearBit(int32_t n) const {
    if (n < 0) throw EArithmeticCryptoException("Bit Address less than Zero");
    if (!TestBit(n)) return *this;
    return AndNot(O().ShiftLeft(n));
}

TBigInteger TBigInteger::FlipBit(int32_t n) const {
    if (n < 0) throw EArithmeticCryptoException("Bit Address less than Zero");
    return Xor(O().ShiftLeft(n));
}

TBigInteger TBigInteger::Clone() const {
    // An uninitialised value stays uninitialised. Any other value gets a deep copy of its words
    // with empty caches.
    if (!FIsInitialized) return TBigInteger();
    if (Flen == 0) return TBigIntegerImpl::Make(0, nullptr, 0);
    Buf b = NewBuf(Flen);
    std::memcpy(b.get(), Fbuf.get(), sizeof(uint32_t) * static_cast<size_t>(Flen));
    return TBigIntegerImpl::Make(Fsign, std::move(b), Flen);
}

// ---------------------------------------------------------------------------------
// Conversions

namespace {
// Two's complement (or plain) big-endian bytes of x in exactly len bytes.
void WriteBytes(const uint32_t* w, int32_t wl, bool negative, uint8_t* out, size_t len) {
    // Little-endian byte walk from the end of out.
    uint32_t borrowOrCarry = 1;  // for negation: ~mag + 1
    size_t pos = len;
    for (int32_t i = 0; i < wl && pos > 0; ++i) {
        uint32_t v = w[i];
        if (negative) {
            const uint64_t t = static_cast<uint64_t>(~v) + borrowOrCarry;
            v = static_cast<uint32_t>(t);
            borrowOrCarry = static_cast<uint32_t>(t >> 32);
        }
        for (int k = 0; k < 4 && pos > 0; ++k) {
            out[--pos] = static_cast<uint8_t>(v);
            v >>= 8;
        }
    }
    while (pos > 0) out[--pos] = negative ? 0xFF : 0x00;
}
}  // namespace

TBytes TBigInteger::ToByteArray() const {
    // Zero is the single byte 00.
    if (Fsign == 0) return TBytes{0};
    // One extra bit keeps the sign. Example: 128 (length 8) gives 00 80, and -128 (length 7) gives
    // 80.
    const size_t len = static_cast<size_t>((GetBitLength() + 8) / 8);
    TBytes out(len);
    WriteBytes(Fbuf.get(), Flen, Fsign < 0, out.data(), len);
    return out;
}

TBytes TBigInteger::ToByteArrayUnsigned() const {
    if (Fsign == 0) return TBytes{};
    // A positive value drops the sign byte: 128 gives just 80. A negative value is still written
    // as two's complement.
    const size_t len = static_cast<size_t>(Fsign > 0 ? (GetBitLength() + 7) / 8 : (GetBitLength() + 8) / 8);
    TBytes out(len);
    WriteBytes(Fbuf.get(), Flen, Fsign < 0, out.data(), len);
    return out;
}

std::string TBigInteger::ToString() const { return ToString(10); }

std::string TBigInteger::ToString(int32_t radix) const {
    if (radix != 2 && radix != 8 && radix != 10 && radix != 16)
        throw EFormatCryptoException("Only bases 2, 8, 10, 16 are allowed");
    // An uninitialised value prints as "Nil".
    if (!FIsInitialized && Flen == 0) return "Nil";
    if (Fsign == 0) return "0";
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    const uint32_t* w = Fbuf.get();
    if (radix == 16 || radix == 2) {
        const int bitsPer = radix == 16 ? 4 : 1;
        const int perWord = 32 / bitsPer;
        const uint32_t mask = static_cast<uint32_t>(radix - 1);
        // Most significant word: minimum two hex digits / plain binary digits.
        const uint32_t top = w[Flen - 1];
        int topDigits = 0;
        for (uint32_t t = top; t != 0; t >>= bitsPer) ++topDigits;
        // The top word is printed with its own digit count, at least two hex digits; lower words
        // are padded to 8 hex or 32 binary digits. Examples: 5 prints as "05" in hex and as "101"
        // in binary.
        if (radix == 16 && topDigits < 2) topDigits = 2;
        s.reserve(static_cast<size_t>(topDigits + perWord * (Flen - 1) + 1));
        for (int d = topDigits - 1; d >= 0; --d) s.push_back(kDigits[(top >> (d * bitsPer)) & mask]);
        for (int32_t i = Flen - 2; i >= 0; --i) {
            for (int d = perWord - 1; d >= 0; --d) s.push_back(kDigits[(w[i] >> (d * bitsPer)) & mask]);
        }
    } else if (radix == 8) {
        const int32_t bl = MagBitLength(w, Flen);
        const int32_t nd = (bl + 2) / 3;
        s.resize(static_cast<size_t>(nd));
        for (int32_t d = 0; d < nd; ++d) {
            const int32_t bit = 3 * d;
            uint32_t v = w[bit >> 5] >> (bit & 31);
            // A 3-bit group that starts at bit 30 or 31 of a word takes its upper bits from the
            // next word. Example: bit 30 uses w[0] >> 30 combined with w[1] << 2.
            if ((bit & 31) > 29 && (bit >> 5) + 1 < Flen) v |= w[(bit >> 5) + 1] << (32 - (bit & 31));
            s[static_cast<size_t>(nd - 1 - d)] = kDigits[v & 7u];
        }
    } else {
        // Repeated short division by 10^9.
        std::vector<uint32_t> q(w, w + Flen);
        int32_t ql = Flen;
        std::string rev;
        while (ql > 0) {
            uint32_t r = DivWord(q.data(), ql, 1000000000u, q.data());
            ql = Normalized(q.data(), ql);
            // Each division yields nine decimal digits, least significant first. Lower chunks are
            // padded with zeros. The top chunk stops at its last nonzero digit, so no leading
            // zeros appear. Example: 10^9 gives nine zeros and then "1".
            for (int k = 0; k < 9; ++k) {
                if (ql == 0 && r == 0) break;
                rev.push_back(static_cast<char>('0' + r % 10));
                r /= 10;
            }
        }
        s.assign(rev.rbegin(), rev.rend());
    }
    if (Fsign < 0) s.insert(s.begin(), '-');
    return s;
}

// ---------------------------------------------------------------------------------
// Arithmetic

TBigInteger TBigInteger::Add(const TBigInteger& value) const {
    // An uninitialised value plus zero gives a real zero. Equal signs add the magnitudes; mixed
    // signs become a subtraction.
    if (Fsign == 0) return value.FIsInitialized ? value : Z();
    if (value.Fsign == 0) return *this;
    if (Fsign == value.Fsign) {
        Buf b = NewBuf(std::max(Flen, value.Flen) + 1);
        const int32_t used = AddMag(Fbuf.get(), Flen, value.Fbuf.get(), value.Flen, b.get());
        return TBigIntegerImpl::Make(Fsign, std::move(b), used);
    }
    // A positive value plus a negative one becomes this - |value|; the other order becomes value -
    // |this|.
    if (value.Fsign < 0) return Subtract(value.Negate());
    return value.Subtract(Negate());
}

TBigInteger TBigInteger::Subtract(const TBigInteger& n) const {
    if (n.Fsign == 0) return FIsInitialized ? *this : Z();
    if (Fsign == 0) return n.Negate();
    if (Fsign != n.Fsign) return Add(n.Negate());
    const int32_t c = CompareMag(Fbuf.get(), Flen, n.Fbuf.get(), n.Flen);
    if (c == 0) return Z();
    const TBigInteger& big = c > 0 ? *this : n;
    const TBigInteger& small = c > 0 ? n : *this;
    Buf b = NewBuf(big.Flen);
    SubMag(big.Fbuf.get(), big.Flen, small.Fbuf.get(), small.Flen, b.get());
    // Both signs are equal here, so the result takes Fsign when |this| is larger and the opposite
    // sign otherwise. Example: 3 - 5 gives c = -1, so the magnitude 2 is negative.
    return TBigIntegerImpl::Make(c * Fsign, std::move(b), big.Flen);
}

TBigInteger TBigInteger::Multiply(const TBigInteger& val) const {
    // Equal operands go to Square, which computes each cross product once. This also catches zero
    // times zero.
    if (Fsign == val.Fsign && IsEqualMagnitude(val)) return Square();
    if (Fsign == 0 || val.Fsign == 0) return Z();
    // A power-of-two factor with a cached bit count becomes a shift of the other factor.
    if (TBigIntegerImpl::QuickPow2Check(val)) {
        TBigInteger r = ShiftLeft(val.GetBitLength() - 1);
        return val.Fsign > 0 ? r : r.Negate();
    }
    if (TBigIntegerImpl::QuickPow2Check(*this)) {
        TBigInteger r = val.ShiftLeft(GetBitLength() - 1);
        return r;
    }
    const int32_t zl = Flen + val.Flen;
    Buf b = NewBuf(zl);
    // The 64-bit path needs both inputs to have 3..80 words, so that they fit the kMaxFastLimbs
    // limb arrays. Otherwise the shorter operand drives the outer loop of MulMag.
    if (Flen > 2 && val.Flen > 2 && Flen <= 2 * kMaxFastLimbs && val.Flen <= 2 * kMaxFastLimbs)
        MulMag64(Fbuf.get(), Flen, val.Fbuf.get(), val.Flen, b.get());
    else if (Flen >= val.Flen) MulMag(val.Fbuf.get(), val.Flen, Fbuf.get(), Flen, b.get());
    else MulMag(Fbuf.get(), Flen, val.Fbuf.get(), val.Flen, b.get());
    // An a-word by b-word product fills a + b or a + b - 1 words; Make trims the top.
    return TBigIntegerImpl::Make(Fsign * val.Fsign, std::move(b), zl);
}

TBigInteger TBigInteger::Square() const {
    if (Fsign == 0) return Z();
    // The square of 2^k is produced by shifting left by k bits.
    if (TBigIntegerImpl::QuickPow2Check(*this)) return ShiftLeft(GetBitLength() - 1);
    const int32_t zl = 2 * Flen;
    Buf b = NewBuf(zl);
    if (Flen > 2 && Flen <= 2 * kMaxFastLimbs) SquareMag64(Fbuf.get(), Flen, b.get());
    else SquareMag(Fbuf.get(), Flen, b.get());
    return TBigIntegerImpl::Make(1, std::move(b), zl);
}

// Low `bits` bits of |x| with the given sign.
TBigInteger TBigIntegerImpl::LowBits(const TBigInteger& x, int32_t bits, int32_t sign) {
    if (bits <= 0 || x.Fsign == 0) return Z();
    // Example: bits 40 on a 3-word value copies 2 words and masks the second with (1 << 8) - 1. A
    // value shorter than bits is copied whole.
    const int32_t words = std::min((bits + 31) / 32, x.Flen);
    Buf b = NewBuf(words);
    std::memcpy(b.get(), W(x), sizeof(uint32_t) * static_cast<size_t>(words));
    if (words == (bits + 31) / 32 && (bits & 31) != 0) b[words - 1] &= (1u << (bits & 31)) - 1u;
    return Make(sign, std::move(b), words);
}

// Division truncates: the quotient takes the product of the signs and the remainder takes the
// dividend's sign. Example: -7 / 2 gives quotient -3 and remainder -1.
std::array<TBigInteger, 2> TBigInteger::DivideAndRemainder(const TBigInteger& val) const {
    if (val.Fsign == 0) ThrowArith("Division by Zero Error");
    if (Fsign == 0) return {Z(), Z()};
    if (TBigIntegerImpl::QuickPow2Check(val)) {
        const int32_t e = val.GetBitLength() - 1;
        TBigInteger q = Abs().ShiftRight(e);
        if (val.Fsign != Fsign) q = q.Negate();
        return {q, TBigIntegerImpl::LowBits(*this, e, Fsign)};
    }
    const int32_t c = CompareMag(Fbuf.get(), Flen, val.Fbuf.get(), val.Flen);
    // A smaller magnitude gives quotient 0 and the dividend itself as the remainder.
    if (c < 0) return {Z(), *this};
    if (c == 0) return {Fsign == val.Fsign ? O() : O().Negate(), Z()};
    // A one-word divisor uses short division. A zero remainder becomes zero in Make.
    if (val.Flen == 1) {
        Buf q = NewBuf(Flen);
        const uint32_t r = DivWord(Fbuf.get(), Flen, val.Fbuf[0], q.get());
        Buf rb = NewBuf(1);
        rb[0] = r;
        return {TBigIntegerImpl::Make(Fsign * val.Fsign, std::move(q), Flen),
                TBigIntegerImpl::Make(Fsign, std::move(rb), 1)};
    }
    // DivMag's preconditions hold here: the divisor has at least two words and the dividend is
    // larger.
    const int32_t ql = Flen - val.Flen + 1;
    Buf q = NewBuf(ql), r = NewBuf(val.Flen);
    DivMag(Fbuf.get(), Flen, val.Fbuf.get(), val.Flen, q.get(), r.get());
    return {TBigIntegerImpl::Make(Fsign * val.Fsign, std::move(q), ql),
            TBigIntegerImpl::Make(Fsign, std::move(r), val.Flen)};
}

TBigInteger TBigInteger::Divide(const TBigInteger& val) const {
    if (val.Fsign == 0) ThrowArith("Division by Zero Error");
    if (Fsign == 0) return Z();
    if (TBigIntegerImpl::QuickPow2Check(val)) {
        TBigInteger q = Abs().ShiftRight(val.GetBitLength() - 1);
        return val.Fsign == Fsign ? q : q.Negate();
    }
    const int32_t c = CompareMag(Fbuf.get(), Flen, val.Fbuf.get(), val.Flen);
    if (c < 0) return Z();
    if (c == 0) return Fsign == val.Fsign ? O() : O().Negate();
    if (val.Flen == 1) {
        Buf q = NewBuf(Flen);
        DivWord(Fbuf.get(), Flen, val.Fbuf[0], q.get());
        return TBigIntegerImpl::Make(Fsign * val.Fsign, std::move(q), Flen);
    }
    const int32_t ql = Flen - val.Flen + 1;
    Buf q = NewBuf(ql);
    DivMag(Fbuf.get(), Flen, val.Fbuf.get(), val.Flen, q.get(), nullptr);
    return TBigIntegerImpl::Make(Fsign * val.Fsign, std::move(q), ql);
}

TBigInteger TBigInteger::Remainder(const TBigInteger& n) const {
    if (n.Fsign == 0) ThrowArith("Division by Zero Error");
    if (Fsign == 0) return Z();
    if (n.Flen == 1) {
        const uint32_t d = n.Fbuf[0];
        // Division by 1 or -1 always leaves 0, so the short division is skipped.
        if (d == 1) return Z();
        const uint32_t r = DivWord(Fbuf.get(), Flen, d, nullptr);
        if (r == 0) return Z();
        Buf rb = NewBuf(1);
        rb[0] = r;
        return TBigIntegerImpl::Make(Fsign, std::move(rb), 1);
    }
    const int32_t c = CompareMag(Fbuf.get(), Flen, n.Fbuf.get(), n.Flen);
    if (c < 0) return *this;
    if (c == 0) return Z();
    // A power-of-two divisor keeps the low bits with the dividend's sign.
    if (TBigIntegerImpl::QuickPow2Check(n)) return TBigIntegerImpl::LowBits(*this, n.GetBitLength() - 1, Fsign);
    Buf r = NewBuf(n.Flen);
    DivMag(Fbuf.get(), Flen, n.Fbuf.get(), n.Flen, nullptr, r.get());
    return TBigIntegerImpl::Make(Fsign, std::move(r), n.Flen);
}

TBigInteger TBigInteger::Mod(const TBigInteger& m) const {
    if (m.Fsign <= 0) ThrowArith("Modulus must be Positive");
    TBigInteger r = Remainder(m);
    // The result is lifted into [0, m). Example: -7 mod 5 has remainder -2, which becomes 3.
    return r.Fsign >= 0 ? r : r.Add(m);
}

// m is 2^pow, and self must be odd. The low word's 64-bit Newton inverse is masked to pow bits.
// For larger pow, each step x(2 - dx) mod m doubles the correct bits: 64, 128 and so on. Example:
// 3 mod 8 masks 3^-1 mod 2^64 to 3, and 9 ≡ 1 mod 8.
TBigInteger TBigIntegerImpl::ModInversePow2(const TBigInteger& self, const TBigInteger& m) {
    if (!self.TestBit(0)) ThrowArith("Numbers not Relatively Prime.");
    const int32_t pow = m.GetBitLength() - 1;
    // For a negative self, GetInt64Value gives the two's complement low bits, which agree with
    // self modulo 2^pow.
    uint64_t v = static_cast<uint64_t>(self.GetInt64Value());
    uint64_t inv = ModInverse64(v);
    if (pow < 64) inv &= (pow == 0 ? 0 : (~0ull >> (64 - pow)));
    TBigInteger x = TBigInteger::ValueOf(static_cast<int64_t>(inv));
    if (pow > 64) {
        const TBigInteger d = self.Remainder(m);
        int32_t bitsCorrect = 64;
        do {
            const TBigInteger t = x.Multiply(d).Remainder(m);
            x = x.Multiply(gTwo.Subtract(t)).Remainder(m);
            bitsCorrect <<= 1;
        } while (bitsCorrect < pow);
    }
    // Remainder keeps the dividend's sign, and |x| < m, so adding m lands in [0, m).
    if (x.Fsign < 0) x = x.Add(m);
    return x;
}

TBigInteger TBigInteger::ModInverse(const TBigInteger& m) const {
    if (m.Fsign <= 0) ThrowArith("Modulus must be Positive");
    // Every inverse modulo 1 is 0. Checked before the power-of-two path, which 1 (2^0) would
    // otherwise take when its bit count is cached, refusing even values.
    if (m.Flen == 1 && m.Fbuf[0] == 1) return Z();
    if (TBigIntegerImpl::QuickPow2Check(m)) return TBigIntegerImpl::ModInversePow2(*this, m);
    // Reduce first so that negative values coprime to m are inverted too.
    const TBigInteger d = Mod(m);
    if (d.Fsign == 0) ThrowArith("Numbers not Relatively Prime.");
    if ((m.Fbuf[0] & 1u) != 0) {
        // Odd modulus: binary extended Euclid on words (same result as the general path).
        std::vector<uint32_t> p(m.Fbuf.get(), m.Fbuf.get() + m.Flen), x(static_cast<size_t>(m.Flen), 0),
            z(static_cast<size_t>(m.Flen), 0);
        // x holds d zero-padded to m's word count, the layout Invert is given. The result in z is
        // read back as a positive value.
        std::copy(d.Fbuf.get(), d.Fbuf.get() + d.Flen, x.begin());
        TMod::Invert(m.Flen, p.data(), x.data(), z.data());
        Buf b = NewBuf(m.Flen);
        std::copy(z.begin(), z.end(), b.get());
        return TBigIntegerImpl::Make(1, std::move(b), m.Flen);
    }
    // Extended Euclid.
    TBigInteger s = O(), t = Z(), g = d, h = m;
    while (h.Fsign > 0) {
        const auto qr = g.DivideAndRemainder(h);
        g = h;
        h = qr[1];
        const TBigInteger old = s;
        s = t;
        if (h.Fsign <= 0) break;
        // t still holds the previous coefficient here, so this computes old - q * t before t moves
        // on.
        t = old.Subtract(t.Multiply(qr[0]));
    }
    if (!(g.Flen == 1 && g.Fsign == 1 && g.Fbuf[0] == 1)) ThrowArith("Numbers not Relatively Prime.");
    if (s.Fsign < 0) s = s.Add(m);
    return s;
}

// The quote is cached in FmQuote. 0 means not computed yet, because the value computed, -m^-1 mod
// 2^32 for odd m, is itself odd and never 0. The inverse of -m[0] is -(m[0]^-1).
uint32_t TBigIntegerImpl::GetMQuote(const TBigInteger& m) {
    if (m.FmQuote != 0) return m.FmQuote;
    const uint32_t d = 0u - m.Fbuf[0];
    m.FmQuote = ModInverse32(d);
    return m.FmQuote;
}

namespace {
int32_t WindowExtraBits(int32_t eBits) {
    int32_t k = 0;
    while (ExpWindowThresholds[k] < eBits) ++k;
    return k;
}
}  // namespace

// b^e mod m for odd m, 0 <= b < m, e > 1: Montgomery multiplication with a sliding
// window of odd powers.
TBigInteger TBigIntegerImpl::ModPowMonty(const TBigInteger& b, const TBigInteger& e, const TBigInteger& m) {
    // 64-bit limbs of the modulus; the Montgomery quote extends the cached 32-bit one.
    const int32_t n = (m.Flen + 1) / 2;
    // Packs pairs of 32-bit words into limbs and zero-pads up to n limbs.
    auto toLimbs = [n](const TBigInteger& v, uint64_t* out) {
        std::fill(out, out + n, 0);
        for (int32_t i = 0; i < v.Flen; ++i) out[i >> 1] |= static_cast<uint64_t>(W(v)[i]) << (32 * (i & 1));
    };
    std::vector<uint64_t> mw(static_cast<size_t>(n));
    toLimbs(m, mw.data());
    // Negating the cached quote gives m^-1 mod 2^32. One Newton step extends it to 64 bits, and
    // TMonty receives its negation.
    uint64_t inv = static_cast<uint64_t>(0u - GetMQuote(m));  // m^-1 mod 2^32
    inv *= 2u - mw[0] * inv;                                  // m^-1 mod 2^64
    TMonty monty(mw.data(), n, 0 - inv);
    // To Montgomery form: b * 2^(64n) mod m.
    std::vector<uint64_t> z(static_cast<size_t>(n));
    // Shifting left by 64n bits and taking one plain remainder puts the base into Montgomery form.
    toLimbs(b.ShiftLeft(64 * n).Remainder(m), z.data());
    const int32_t eBits = e.GetBitLength();
    int32_t extraBits = 0;
    // A one-word exponent with at most two set bits uses no window: width 1 and the single power
    // z.
    if (!(e.Flen == 1 && e.GetBitCount() <= 2)) extraBits = WindowExtraBits(eBits);
    const int32_t numPowers = 1 << extraBits;
    const int32_t width = extraBits + 1;
    std::vector<uint64_t> odd(static_cast<size_t>(numPowers) * static_cast<size_t>(n));
    std::copy(z.begin(), z.end(), odd.begin());
    std::vector<uint64_t> zSq(static_cast<size_t>(n));
    monty.Mul(z.data(), z.data(), zSq.data());
    // odd[i] holds z^(2i+1) in Montgomery form; each entry is the previous one times z^2. Example:
    // 4 entries hold z, z^3, z^5 and z^7.
    for (int32_t i = 1; i < numPowers; ++i)
        monty.Mul(&odd[static_cast<size_t>(i - 1) * n], zSq.data(), &odd[static_cast<size_t>(i) * n]);

    const uint32_t* ew = W(e);
    auto bit = [ew](int32_t i) { return (ew[i >> 5] >> (i & 31)) & 1u; };
    std::vector<uint64_t> y(static_cast<size_t>(n));
    bool started = false;
    int32_t i = eBits - 1;
    // Left-to-right sliding window. The top bit of e is set, so y is assigned before its first
    // square. Example: e = 13 (1101) with width 2 takes window 11 (z^3), squares once for the 0
    // bit, then squares once and multiplies by z for the last 1, giving z^13.
    while (i >= 0) {
        if (bit(i) == 0) {
            monty.Mul(y.data(), y.data(), y.data());
            --i;
            continue;
        }
        int32_t j = std::max(i - width + 1, 0);
        while (bit(j) == 0) ++j;
        uint32_t val = 0;
        for (int32_t k = i; k >= j; --k) val = (val << 1) | bit(k);
        const uint64_t* pw = &odd[static_cast<size_t>(val >> 1) * n];
        if (!started) {
            std::copy(pw, pw + n, y.begin());
            started = true;
        } else {
            for (int32_t k = i; k >= j; --k) monty.Mul(y.data(), y.data(), y.data());
            monty.Mul(y.data(), pw, y.data());
        }
        i = j - 1;
    }
    // Out of Montgomery form: multiply by 1.
    std::vector<uint64_t> one(static_cast<size_t>(n), 0);
    one[0] = 1;
    // A Montgomery product with 1 divides by R once, which takes y out of Montgomery form.
    monty.Mul(y.data(), one.data(), y.data());
    Buf out = NewBuf(2 * n);
    for (int32_t k = 0; k < n; ++k) {
        out[2 * k] = static_cast<uint32_t>(y[static_cast<size_t>(k)]);
        out[2 * k + 1] = static_cast<uint32_t>(y[static_cast<size_t>(k)] >> 32);
    }
    // Make trims the padding words; the result is already below m.
    return Make(1, std::move(out), 2 * n);
}

// b^e mod m for any m by a sliding window over full products and remainders.
TBigInteger TBigIntegerImpl::ModPowPlain(const TBigInteger& b, const TBigInteger& e, const TBigInteger& m) {
    const int32_t eBits = e.GetBitLength();
    const int32_t extraBits = WindowExtraBits(eBits);
    const int32_t numPowers = 1 << extraBits;
    const int32_t width = extraBits + 1;
    std::vector<TBigInteger> odd(static_cast<size_t>(numPowers));
    odd[0] = b;
    const TBigInteger b2 = b.Square().Remainder(m);
    for (int32_t i = 1; i < numPowers; ++i) odd[i] = odd[i - 1].Multiply(b2).Remainder(m);
    const uint32_t* ew = W(e);
    auto bit = [ew](int32_t i) { return (ew[i >> 5] >> (i & 31)) & 1u; };
    // The top bit of e is set, so y is assigned from odd before any square.
    TBigInteger y;
    bool started = false;
    int32_t i = eBits - 1;
    while (i >= 0) {
        if (bit(i) == 0) {
            y = y.Square().Remainder(m);
            --i;
            continue;
        }
        int32_t j = std::max(i - width + 1, 0);
        while (bit(j) == 0) ++j;
        uint32_t val = 0;
        for (int32_t k = i; k >= j; --k) val = (val << 1) | bit(k);
        if (!started) {
            y = odd[val >> 1];
            started = true;
        } else {
            for (int32_t k = i; k >= j; --k) y = y.Square().Remainder(m);
            y = y.Multiply(odd[val >> 1]).Remainder(m);
        }
        i = j - 1;
    }
    return y;
}

TBigInteger TBigInteger::ModPow(const TBigInteger& e, const TBigInteger& m) const {
    if (m.Fsign <= 0) ThrowArith("Modulus must be Positive");
    // Modulo 1 every power is 0, including e = 0.
    if (m.Flen == 1 && m.Fbuf[0] == 1) return Z();
    if (e.Fsign == 0) return O();
    // A zero base returns 0 before the exponent's sign is looked at.
    if (Fsign == 0) return Z();
    const bool negExp = e.Fsign < 0;
    const TBigInteger ee = negExp ? e.Negate() : e;
    // Reducing first gives both powering routines 0 <= b < m, and a negative base becomes its
    // residue.
    TBigInteger result = Mod(m);
    // An exponent of 1 or a reduced base of 0 needs no powering.
    if (!(ee.Flen == 1 && ee.Fbuf[0] == 1) && result.Fsign != 0) {
        if ((m.Fbuf[0] & 1u) != 0) result = TBigIntegerImpl::ModPowMonty(result, ee, m);
        else result = TBigIntegerImpl::ModPowPlain(result, ee, m);
    }
    // A negative exponent inverts b^|e| modulo m, which raises an exception when they are not
    // coprime.
    if (negExp) result = result.ModInverse(m);
    return result;
}

TBigInteger TBigInteger::Pow(int32_t exp) const {
    // Exponent 0 gives 1, even for a zero base.
    if (exp <= 0) {
        if (exp < 0) ThrowArith("Negative Exponent");
        return O();
    }
    if (Fsign == 0) return Z();  // also for an uninitialised value, which counts as zero
    if (TBigIntegerImpl::QuickPow2Check(*this)) {
        // (2^k)^exp is a shift by exp*k bits. It is computed in 64 bits so that the size check
        // cannot overflow.
        const int64_t powOf2 = static_cast<int64_t>(exp) * (GetBitLength() - 1);
        if (powOf2 > INT32_MAX) ThrowArith("Result too Large");
        return O().ShiftLeft(static_cast<int32_t>(powOf2));
    }
    // Right-to-left square and multiply. Example: exp 5 (101) multiplies y by z, squares z twice,
    // then multiplies by z^4, giving z^5.
    TBigInteger y = O(), z = *this;
    for (;;) {
        if ((exp & 1) == 1) y = y.Multiply(z);
        exp >>= 1;
        if (exp == 0) break;
        z = z.Multiply(z);
    }
    return y;
}

TBigInteger TBigInteger::Gcd(const TBigInteger& value) const {
    if (value.Fsign == 0) return Abs();
    if (Fsign == 0) return value.Abs();
    TBigInteger u = *this, v = value;
    while (v.Fsign != 0) {
        // Each step reduces by |v|, so every remainder is non-negative; the result's sign is
        // dropped at the end.
        const TBigInteger r = u.Mod(v.Abs());
        u = v;
        v = r;
    }
    return u.Abs();
}

// ---------------------------------------------------------------------------------
// Primality

int32_t TBigInteger::Jacobi(const TBigInteger& a, const TBigInteger& b) {
    // Binary Jacobi symbol. Factors of two flip the sign when y ≡ 3 or 5 mod 8 and their count is
    // odd. Swapping flips it when both are ≡ 3 mod 4. A final y other than 1 means a common
    // factor, which gives 0. Example: (2/7) gives 1.
    if (b.Fsign <= 0 || b.IsEven()) throw EArgumentCryptoException("b must be an odd positive number");
    TBigInteger x = a.Mod(b), y = b;
    int32_t result = 1;
    while (x.Fsign != 0) {
        const int32_t tz = x.GetLowestSetBit();
        if (tz > 0) {
            x = x.ShiftRight(tz);
            const uint32_t r = y.Fbuf[0] & 7u;
            if ((tz & 1) != 0 && (r == 3 || r == 5)) result = -result;
        }
        if ((x.Fbuf[0] & 3u) == 3 && (y.Fbuf[0] & 3u) == 3) result = -result;
        const TBigInteger t = y.Mod(x);
        y = x;
        x = t;
    }
    return (y.Flen == 1 && y.Fbuf[0] == 1) ? result : 0;
}

bool TBigIntegerImpl::IsProbablePrimeImpl(const TBigInteger& self, int32_t certainty, bool randomlySelected) {
    (void)randomlySelected;
    EnsureBoot();
    // A certainty of 0 or less accepts any value. The sign is ignored, since only |self| is
    // tested.
    if (certainty <= 0) return true;
    const TBigInteger n = self.Abs();
    if (n.Fsign == 0) return false;
    // 0 and 1 are not prime; 2 and 3 are.
    if (n.Flen == 1 && n.Fbuf[0] <= 3) return n.Fbuf[0] >= 2;
    if (n.IsEven()) return false;
    // Trial division by the small primes, one list product at a time.
    for (size_t i = 0; i < gPrimeLists.size(); ++i) {
        const uint32_t r = DivWord(W(n), n.Flen, static_cast<uint32_t>(gPrimeProducts[i]), nullptr);
        for (int32_t p : gPrimeLists[i]) {
            if (r % static_cast<uint32_t>(p) == 0) return n.Flen == 1 && n.Fbuf[0] == static_cast<uint32_t>(p);
        }
    }
    // Miller-Rabin with random bases.
    const TBigInteger nm1 = n.Subtract(gOne);
    // Writes n - 1 = 2^s * r with r odd.
    const int32_t s = nm1.GetLowestSetBit();
    const TBigInteger r = nm1.ShiftRight(s);
    const int32_t bits = n.GetBitLength();
    // Runs ceil(certainty / 2) rounds: certainty 100 gives 50 rounds.
    for (int32_t round = 0; round < (certainty + 1) / 2; ++round) {
        TBigInteger a;
        do {
            a = TBigInteger::Create(bits, std::static_pointer_cast<IRandom>(gRandomSource));
        } while (a.CompareTo(gOne) <= 0 || a.CompareTo(nm1) >= 0);
        TBigInteger y = a.ModPow(r, n);
        if (y.Equals(gOne) || y.Equals(nm1)) continue;
        bool witness = true;
        // Squares up to s - 1 times looking for n - 1. Reaching 1 first, or never reaching n - 1,
        // leaves witness set, which proves n composite.
        for (int32_t j = 1; j < s; ++j) {
            y = y.Square().Mod(n);
            if (y.Equals(nm1)) {
                witness = false;
                break;
            }
            if (y.Equals(gOne)) break;
        }
        if (witness) return false;
    }
    return true;
}

bool TBigInteger::IsProbablePrime(int32_t certainty) const {
    return TBigIntegerImpl::IsProbablePrimeImpl(*this, certainty, false);
}

bool TBigInteger::IsProbablePrime(int32_t certainty, bool randomlySelected) const {
    return TBigIntegerImpl::IsProbablePrimeImpl(*this, certainty, randomlySelected);
}

TBigInteger TBigInteger::NextProbablePrime() const {
    if (Fsign < 0) throw EArithmeticCryptoException("Cannot be called on value < 0");
    // Values below 2 give 2. Otherwise the search starts at the first odd value above this one: 7
    // gives 9, then 11.
    if (CompareTo(Two()) < 0) return Two();
    TBigInteger n = Inc().SetBit(0);
    while (!n.IsProbablePrime(100, false)) n = n.Add(Two());
    return n;
}

TBigInteger TBigInteger::Create(int32_t bitLength, int32_t certainty, const std::shared_ptr<IRandom>& random) {
    if (bitLength < 2) throw EArithmeticCryptoException("bitLength < 2");
    // A bit length of 2 picks 2 or 3 by random->Next(2).
    if (bitLength == 2) return random->Next(2) == 0 ? Two() : Three();
    for (;;) {
        // Each candidate has its top bit set for the exact bit length, and bit 0 set so that it is
        // odd.
        TBigInteger c = Create(bitLength, random).SetBit(bitLength - 1).SetBit(0);
        if (c.IsProbablePrime(certainty, true)) return c;
    }
}

TBigInteger TBigInteger::ProbablePrime(int32_t bitLength, const std::shared_ptr<IRandom>& random) {
    // Uses certainty 100, that is 50 Miller-Rabin rounds after trial division.
    return Create(bitLength, 100, random);
}
