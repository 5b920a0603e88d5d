// Unsigned arithmetic on word arrays of caller-given length (least significant first).
#include "crypto/ec/nat/Nat.h"

#include "crypto/hash/CryptoExceptions.h"

uint32_t TNat::Add(int32_t len, const uint32_t* x, const uint32_t* y, uint32_t* z) {
    // Ripple-carry addition: c holds two words plus the previous carry, at most 2*(2^32-1)+1, so
    // after each shift it is 0 or 1 and the final value is the carry out of word len-1.
    uint64_t c = 0;
    for (int32_t i = 0; i < len; ++i) {
        c += static_cast<uint64_t>(x[i]) + y[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

uint32_t TNat::AddBothTo(int32_t len, const uint32_t* x, const uint32_t* y, uint32_t* z) {
    uint64_t c = 0;
    for (int32_t i = 0; i < len; ++i) {
        // Three words plus a carry of up to 2 stay below 3*2^32, so the carry between words and
        // the value returned can be 2, as when x, y and z are all 0xFFFFFFFF.
        c += static_cast<uint64_t>(x[i]) + y[i] + z[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

uint32_t TNat::AddTo(int32_t len, const uint32_t* x, uint32_t* z) {
    uint64_t c = 0;
    for (int32_t i = 0; i < len; ++i) {
        c += static_cast<uint64_t>(x[i]) + z[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

uint32_t TNat::AddTo(int32_t len, const uint32_t* x, int32_t xOff, uint32_t* z, int32_t zOff, uint32_t cIn) {
    uint64_t c = cIn;
    for (int32_t i = 0; i < len; ++i) {
        c += static_cast<uint64_t>(x[xOff + i]) + z[zOff + i];
        z[zOff + i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

uint32_t TNat::Add33To(int32_t len, uint32_t x, uint32_t* z) {
    // Adds x + 2^32: x goes into word 0 and the extra 1 into word 1 together with the carry, so
    // len must be at least 2.
    uint64_t c = static_cast<uint64_t>(z[0]) + x;
    z[0] = static_cast<uint32_t>(c);
    c >>= 32;
    c += static_cast<uint64_t>(z[1]) + 1;
    z[1] = static_cast<uint32_t>(c);
    c >>= 32;
    // Only a carry out of word 1 needs the ripple, which IncAt continues from word 2. For x = 5
    // and z = {0xFFFFFFFE, 0xFFFFFFFF, 0}: word 0 becomes 3 with carry 1, word 1 becomes 1 with
    // carry 1, and word 2 becomes 1.
    return c == 0 ? 0 : IncAt(len, z, 2);
}

uint32_t TNat::AddWordAt(int32_t len, uint32_t x, uint32_t* z, int32_t zPos) {
    ZD_CHECK(zPos >= 0 && zPos <= len - 1);
    const uint64_t c = static_cast<uint64_t>(x) + z[zPos];
    z[zPos] = static_cast<uint32_t>(c);
    return (c >> 32) == 0 ? 0 : IncAt(len, z, zPos + 1);
}

uint32_t TNat::AddWordTo(int32_t len, uint32_t x, uint32_t* z) {
    const uint64_t c = static_cast<uint64_t>(x) + z[0];
    z[0] = static_cast<uint32_t>(c);
    return (c >> 32) == 0 ? 0 : IncAt(len, z, 1);
}

int32_t TNat::Sub33From(int32_t len, uint32_t x, uint32_t* z) {
    // Subtracts x + 2^32; the signed accumulator shifted right keeps the borrow as 0 or -1, and
    // DecAt carries a remaining borrow on from word 2.
    int64_t c = static_cast<int64_t>(z[0]) - x;
    z[0] = static_cast<uint32_t>(c);
    c >>= 32;
    c += static_cast<int64_t>(z[1]) - 1;
    z[1] = static_cast<uint32_t>(c);
    c >>= 32;
    return c == 0 ? 0 : DecAt(len, z, 2);
}

int32_t TNat::Sub(int32_t len, const uint32_t* x, const uint32_t* y, uint32_t* z) {
    int64_t c = 0;
    for (int32_t i = 0; i < len; ++i) {
        // x[i] - y[i] + c lies in [-2^32, 2^32), so after each arithmetic shift c is 0 or -1,
        // matching the borrow convention callers add into signed carries.
        c += static_cast<int64_t>(x[i]) - y[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<int32_t>(c);
}

int32_t TNat::SubFrom(int32_t len, const uint32_t* x, uint32_t* z) {
    int64_t c = 0;
    for (int32_t i = 0; i < len; ++i) {
        c += static_cast<int64_t>(z[i]) - x[i];
        z[i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<int32_t>(c);
}

int32_t TNat::SubFrom(int32_t len, const uint32_t* x, int32_t xOff, uint32_t* z, int32_t zOff) {
    int64_t c = 0;
    for (int32_t i = 0; i < len; ++i) {
        c += static_cast<int64_t>(z[zOff + i]) - x[xOff + i];
        z[zOff + i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<int32_t>(c);
}

uint32_t TNat::Inc(int32_t len, const uint32_t* x, uint32_t* z) {
    int32_t i = 0;
    // Loops while the increment wraps to zero; at the first word that does not wrap, the rest of x
    // is copied unchanged and 0 is returned, so 1 comes back only after every word wrapped.
    while (i < len) {
        const uint32_t c = x[i] + 1;
        z[i] = c;
        ++i;
        if (c != 0) {
            while (i < len) {
                z[i] = x[i];
                ++i;
            }
            return 0;
        }
    }
    return 1;
}

uint32_t TNat::Inc(int32_t len, uint32_t* z) {
    for (int32_t i = 0; i < len; ++i) {
        if (++z[i] != 0) return 0;
    }
    return 1;
}

int32_t TNat::Dec(int32_t len, uint32_t* z) {
    for (int32_t i = 0; i < len; ++i) {
        // The post-decrement tests the old value: a zero word becomes 0xFFFFFFFF and the borrow
        // moves on, so an all-zero z ends as all ones with -1 returned.
        if (z[i]-- != 0) return 0;
    }
    return -1;
}

uint32_t TNat::IncAt(int32_t len, uint32_t* z, int32_t zPos) {
    // zPos may equal len, in which case nothing is touched and the carry 1 is passed straight out,
    // as AddWordAt relies on when zPos is len-1.
    ZD_CHECK(zPos >= 0 && zPos <= len);
    for (int32_t i = zPos; i < len; ++i) {
        if (++z[i] != 0) return 0;
    }
    return 1;
}

uint32_t TNat::IncAt(int32_t len, uint32_t* z, int32_t zOff, int32_t zPos) {
    ZD_CHECK(zPos >= 0 && zPos <= len);
    for (int32_t i = zPos; i < len; ++i) {
        if (++z[zOff + i] != 0) return 0;
    }
    return 1;
}

int32_t TNat::DecAt(int32_t len, uint32_t* z, int32_t zPos) {
    ZD_CHECK(zPos >= 0 && zPos <= len);
    for (int32_t i = zPos; i < len; ++i) {
        if (z[i]-- != 0) return 0;
    }
    return -1;
}

bool TNat::Eq(int32_t len, const uint32_t* x, const uint32_t* y) {
    for (int32_t i = len - 1; i >= 0; --i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

bool TNat::Gte(int32_t len, const uint32_t* x, const uint32_t* y) {
    for (int32_t i = len - 1; i >= 0; --i) {
        // The most significant differing word decides the order; arrays equal in every word count
        // as greater or equal.
        if (x[i] != y[i]) return x[i] > y[i];
    }
    return true;
}

bool TNat::IsZero(int32_t len, const uint32_t* x) {
    for (int32_t i = 0; i < len; ++i) {
        if (x[i] != 0) return false;
    }
    return true;
}

bool TNat::IsOne(int32_t len, const uint32_t* x) {
    if (len <= 0 || x[0] != 1) return false;
    for (int32_t i = 1; i < len; ++i) {
        if (x[i] != 0) return false;
    }
    return true;
}

uint32_t TNat::GetBit(const uint32_t* x, int32_t len, int32_t bit) {
    if (bit < 0) return 0;
    // Bit b lives in word b >> 5 at position b & 31, so bit 37 is bit 5 of word 1; negative bits
    // and bits past the last word read as 0.
    const int32_t w = bit >> 5;
    if (w >= len) return 0;
    return (x[w] >> (bit & 31)) & 1u;
}

uint32_t TNat::ShiftUpBit(int32_t len, const uint32_t* x, uint32_t c, uint32_t* z) {
    for (int32_t i = 0; i < len; ++i) {
        // Each word is read before its slot is written and kept in c to supply the bit entering
        // the next word, which also lets x and z be the same array.
        const uint32_t next = x[i];
        z[i] = (next << 1) | (c >> 31);
        c = next;
    }
    return c >> 31;
}

uint32_t TNat::ShiftUpBit(int32_t len, const uint32_t* x, int32_t xOff, uint32_t c, uint32_t* z, int32_t zOff) {
    for (int32_t i = 0; i < len; ++i) {
        const uint32_t next = x[xOff + i];
        z[zOff + i] = (next << 1) | (c >> 31);
        c = next;
    }
    return c >> 31;
}

uint32_t TNat::ShiftUpBits(int32_t len, const uint32_t* x, int32_t bits, uint32_t c, uint32_t* z) {
    // bits stays in 1..31 because shifting a 32-bit word by 32 is undefined in C++.
    ZD_CHECK(bits > 0 && bits < 32);
    for (int32_t i = 0; i < len; ++i) {
        const uint32_t next = x[i];
        z[i] = (next << bits) | (c >> (32 - bits));
        c = next;
    }
    return c >> (32 - bits);
}

uint32_t TNat::ShiftUpBits(int32_t len, uint32_t* z, int32_t bits, uint32_t c) {
    ZD_CHECK(bits > 0 && bits < 32);
    for (int32_t i = 0; i < len; ++i) {
        const uint32_t next = z[i];
        z[i] = (next << bits) | (c >> (32 - bits));
        c = next;
    }
    return c >> (32 - bits);
}

uint32_t TNat::ShiftDownBit(int32_t len, uint32_t* z, uint32_t c) {
    for (int32_t i = len - 1; i >= 0; --i) {
        const uint32_t next = z[i];
        z[i] = (next >> 1) | (c << 31);
        c = next;
    }
    // Runs from the top word down and returns the bit shifted out of word 0 in the top position: z
    // = {3} with c = 0 becomes {1} and returns 0x80000000, ready to pass as c for a lower array.
    return c << 31;
}

uint32_t TNat::ShiftDownBits(int32_t len, uint32_t* z, int32_t bits, uint32_t c) {
    ZD_CHECK(bits > 0 && bits < 32);
    for (int32_t i = len - 1; i >= 0; --i) {
        const uint32_t next = z[i];
        z[i] = (next >> bits) | (c << (32 - bits));
        c = next;
    }
    return c << (32 - bits);
}

uint32_t TNat::ShiftDownBits(int32_t len, const uint32_t* x, int32_t xOff, int32_t bits, uint32_t c, uint32_t* z,
                             int32_t zOff) {
    ZD_CHECK(bits > 0 && bits < 32);
    for (int32_t i = len - 1; i >= 0; --i) {
        const uint32_t next = x[xOff + i];
        z[zOff + i] = (next >> bits) | (c << (32 - bits));
        c = next;
    }
    return c << (32 - bits);
}

uint32_t TNat::ShiftDownWord(int32_t len, uint32_t* z, uint32_t c) {
    for (int32_t i = len - 1; i >= 0; --i) {
        const uint32_t next = z[i];
        z[i] = c;
        c = next;
    }
    return c;
}

uint32_t TNat::MulWordAddTo(int32_t len, uint32_t x, const uint32_t* y, int32_t yOff, uint32_t* z, int32_t zOff) {
    uint64_t c = 0;
    const uint64_t xx = x;
    for (int32_t i = 0; i < len; ++i) {
        // (2^32-1)^2 plus two words of at most 2^32-1 is exactly 2^64-1, so xx*y + z + c never
        // overflows the 64-bit accumulator.
        c += xx * y[yOff + i] + z[zOff + i];
        z[zOff + i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

uint32_t TNat::Mul31BothAdd(int32_t len, uint32_t a, const uint32_t* x, uint32_t b, const uint32_t* y, uint32_t* z,
                            int32_t zOff) {
    // With a and b below 2^31 the two products sum to at most 2^64 - 3*2^32 + 2, leaving room for
    // z and the carry within 64 bits.
    ZD_CHECK(a < 0x80000000u && b < 0x80000000u);
    uint64_t c = 0;
    for (int32_t i = 0; i < len; ++i) {
        c += static_cast<uint64_t>(a) * x[i] + static_cast<uint64_t>(b) * y[i] + z[zOff + i];
        z[zOff + i] = static_cast<uint32_t>(c);
        c >>= 32;
    }
    return static_cast<uint32_t>(c);
}

std::vector<uint32_t> TNat::FromBigInteger(int32_t bits, const TBigInteger& x) {
    if (x.GetSignValue() < 0 || x.GetBitLength() > bits) throw EArgumentCryptoException("");
    // The word count rounds bits up, so 255 or 256 bits give 8 words; words above the magnitude
    // stay zero.
    const int32_t len = (bits + 31) >> 5;
    std::vector<uint32_t> z(static_cast<size_t>(len), 0);
    const uint32_t* w = x.GetWordsLE();
    for (int32_t i = 0; i < x.GetMagnitudeLength(); ++i) z[static_cast<size_t>(i)] = w[i];
    return z;
}

std::vector<uint64_t> TNat::FromBigInteger64(int32_t bits, const TBigInteger& x) {
    if (x.GetSignValue() < 0 || x.GetBitLength() > bits) throw EArgumentCryptoException("");
    const int32_t len = (bits + 63) >> 6;
    std::vector<uint64_t> z(static_cast<size_t>(len), 0);
    const uint32_t* w = x.GetWordsLE();
    // 32-bit word i goes into limb i >> 1, in the high half when i is odd, so word 3 becomes bits
    // 32..63 of limb 1.
    for (int32_t i = 0; i < x.GetMagnitudeLength(); ++i)
        z[static_cast<size_t>(i >> 1)] |= static_cast<uint64_t>(w[i]) << (32 * (i & 1));
    return z;
}

TBigInteger TNat::ToBigInteger(int32_t len, const uint32_t* x) {
    TBytes bs(4 * static_cast<size_t>(len), 0);
    for (int32_t i = 0; i < len; ++i) {
        const uint32_t xi = x[i];
        if (xi != 0) {
            // The bytes are big-endian overall: word i fills the four bytes at 4*(len-1-i), most
            // significant first, so with len 2 word 0 lands in bytes 4..7; zero words keep their
            // zero-filled bytes.
            const size_t off = 4 * static_cast<size_t>(len - 1 - i);
            bs[off] = static_cast<uint8_t>(xi >> 24);
            bs[off + 1] = static_cast<uint8_t>(xi >> 16);
            bs[off + 2] = static_cast<uint8_t>(xi >> 8);
            bs[off + 3] = static_cast<uint8_t>(xi);
        }
    }
    return TBigInteger::Create(1, bs);
}
