/*
 * Implements prime-field elements that hold a value x in [0, q), the modulus q and a reduction
 * hint r that CalculateResidue derives from q. Each arithmetic operation computes on TBigInteger
 * values, reduces with ModMult or ModReduce, and wraps the result through Make, which passes q and
 * r on unchanged. The hint selects the reduction route: word-level folding for a word-aligned q
 * with a positive r of at most 64 bits, bit-level folding for other positive r, a Barrett-style
 * step for negative r, and a plain remainder without a hint. Square roots choose a method by q mod
 * 8 and check the candidate before returning it.
 */
#include "crypto/ec/field/FpFieldElement.h"

#include <bit>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

#include "crypto/ec/nat/Mod.h"
#include "crypto/ec/nat/Nat.h"
#include "crypto/hash/CryptoExceptions.h"
#include "platform/Bytes.h"

namespace {

// The operand's value: read in place from a plain prime-field element, copied from any
// other element class.
const TBigInteger& FpValue(const IECFieldElementPtr& e, TBigInteger& holder) {
    // An exact TFpFieldElement has its stored value returned by reference, with no copy. Any other
    // class is copied through ToBigInteger into holder, which must outlive every use of the
    // returned reference.
    const IECFieldElement& element = *e;
    if (typeid(element) == typeid(TFpFieldElement)) return static_cast<const TFpFieldElement&>(element).ValueRef();
    holder = element.ToBigInteger();
    return holder;
}

}  // namespace

TFpFieldElement::TFpFieldElement(const TBigInteger& q, const TBigInteger& x)
    : TFpFieldElement(q, CalculateResidue(q), x) {}

TFpFieldElement::TFpFieldElement(const TBigInteger& q, const TBigInteger& r, const TBigInteger& x) {
    // This rejects uninitialised, negative or too-large values: for q = 7, x = 7 throws while 0 to
    // 6 pass. Nothing is reduced here, so callers must reduce first.
    if (!x.GetIsInitialized() || x.GetSignValue() < 0 || x.CompareTo(q) >= 0)
        throw EArgumentCryptoException("Value Invalid in Fp Field Element, \" x \"");
    Fq = q;
    Fr = r;
    Fx = x;
}

TFpFieldElement::TFpFieldElement(const TBigInteger& q, const TBigInteger& r, TBigInteger&& x) {
    if (!x.GetIsInitialized() || x.GetSignValue() < 0 || x.CompareTo(q) >= 0)
        throw EArgumentCryptoException("Value Invalid in Fp Field Element, \" x \"");
    Fq = q;
    Fr = r;
    Fx = std::move(x);
}

std::shared_ptr<TFpFieldElement> TFpFieldElement::Create(const TBigInteger& q, const TBigInteger& x) {
    return std::make_shared<TFpFieldElement>(q, x);
}

std::shared_ptr<TFpFieldElement> TFpFieldElement::Create(const TBigInteger& q, const TBigInteger& r,
                                                         const TBigInteger& x) {
    return std::make_shared<TFpFieldElement>(q, r, x);
}

// The new element shares q and r, so the residue is computed once per modulus and not once per
// operation.
std::shared_ptr<TFpFieldElement> TFpFieldElement::Make(const TBigInteger& x) const {
    return std::make_shared<TFpFieldElement>(Fq, Fr, x);
}

std::shared_ptr<TFpFieldElement> TFpFieldElement::Make(TBigInteger&& x) const {
    return std::make_shared<TFpFieldElement>(Fq, Fr, std::move(x));
}

TBigInteger TFpFieldElement::CalculateResidue(const TBigInteger& p) {
    const int32_t bitLength = p.GetBitLength();
    // Below 96 bits no hint is produced, and ModReduce then falls back to the plain remainder.
    if (bitLength >= 96) {
        const TBigInteger firstWord = p.ShiftRight(bitLength - 64);
        // When the top 64 bits are all ones, the signed read gives -1 and q lies just below a
        // power of two. In that case r = 2^bitLength - q is small and positive, which is the
        // folding form.
        if (firstWord.GetInt64Value() == -1) return TBigInteger::One().ShiftLeft(bitLength).Subtract(p);
        // Otherwise, a bit length divisible by 8 gives the negated Barrett constant
        // -floor(4^bitLength / q); any other length yields an uninitialised value.
        if ((bitLength & 7) == 0) return TBigInteger::One().ShiftLeft(bitLength << 1).Divide(p).Negate();
    }
    return TBigInteger();
}

std::string TFpFieldElement::GetFieldName() const { return "Fp"; }

int32_t TFpFieldElement::GetFieldSize() const { return Fq.GetBitLength(); }

TBigInteger TFpFieldElement::ToBigInteger() const { return Fx; }

TBigInteger TFpFieldElement::GetQ() const { return Fq; }

TBigInteger TFpFieldElement::GetR() const { return Fr; }

TBigInteger TFpFieldElement::ModAdd(const TBigInteger& x1, const TBigInteger& x2) const {
    TBigInteger x3 = x1.Add(x2);
    // Both inputs are below q, so one subtraction suffices: with q = 7, 5 + 4 = 9 becomes 2.
    if (x3.CompareTo(Fq) >= 0) x3 = x3.Subtract(Fq);
    return x3;
}

TBigInteger TFpFieldElement::ModDouble(const TBigInteger& x) const {
    TBigInteger x2 = x.ShiftLeft(1);
    if (x2.CompareTo(Fq) >= 0) x2 = x2.Subtract(Fq);
    return x2;
}

TBigInteger TFpFieldElement::ModSubtract(const TBigInteger& x1, const TBigInteger& x2) const {
    TBigInteger x3 = x1.Subtract(x2);
    // A negative difference gets q added once: with q = 7, 2 - 5 = -3 becomes 4.
    if (x3.GetSignValue() < 0) x3 = x3.Add(Fq);
    return x3;
}

TBigInteger TFpFieldElement::ModHalf(const TBigInteger& x) const {
    // q is odd, so an odd x makes q + x even: with q = 7 and x = 3 this gives 5, and 2*5 = 10 = 3
    // mod 7.
    if (x.TestBit(0)) return Fq.Add(x).ShiftRight(1);
    return x.ShiftRight(1);
}

TBigInteger TFpFieldElement::ModHalfAbs(const TBigInteger& x) const {
    // For odd x this halves -x instead: with q = 7 and x = 3 it gives 2, and 2*2 = 4 = -3 mod 7.
    // Sqrt accepts either sign, since both are roots.
    if (x.TestBit(0)) return Fq.Subtract(x).ShiftRight(1);
    return x.ShiftRight(1);
}

TBigInteger TFpFieldElement::ModInverse(const TBigInteger& x) const {
    const int32_t bits = GetFieldSize();
    // This is the word count of the modulus (256 bits give 8 words); z receives the inverse in
    // that many words.
    const int32_t len = (bits + 31) >> 5;
    std::vector<uint32_t> p = TNat::FromBigInteger(bits, Fq);
    std::vector<uint32_t> n = TNat::FromBigInteger(bits, x);
    std::vector<uint32_t> z(static_cast<size_t>(len));
    TMod::Invert(p, n, z);
    return TNat::ToBigInteger(len, z.data());
}

TBigInteger TFpFieldElement::ModMult(const TBigInteger& x1, const TBigInteger& x2) const {
    TBigInteger folded;
    // The word-folding path is tried first. It declines for moduli or operands outside its form,
    // and the full product is then reduced.
    if (MultiplyFoldOnWords(x1, x2, folded)) return folded;
    return ModReduce(x1.Multiply(x2));
}

TBigInteger TFpFieldElement::ModReduce(const TBigInteger& xIn) const {
    if (!Fr.GetIsInitialized()) return xIn.Mod(Fq);

    // The magnitude is reduced and the sign is restored at the end as q - x: with q = 7, -3 ends
    // as 4, and a zero result stays zero.
    const bool negative = xIn.GetSignValue() < 0;
    TBigInteger x = xIn.Abs();
    const int32_t qLen = Fq.GetBitLength();
    // FoldOnWords may decline, for example on a long input; the bit-level fold below then runs on
    // the same magnitude.
    if (Fr.GetSignValue() > 0 && FoldOnWords(x)) {
        if (negative && x.GetSignValue() != 0) x = Fq.Subtract(x);
        return x;
    }
    if (Fr.GetSignValue() > 0) {
        // Folding: 2^qLen = r (mod q), so the bits above qLen fold down multiplied by r.
        const TBigInteger qMod = TBigInteger::One().ShiftLeft(qLen);
        const bool rIsOne = Fr.Equals(TBigInteger::One());
        // Each pass replaces hi*2^qLen + lo with hi*r + lo, which keeps the residue. For example,
        // q = 251 = 2^8 - 5 with r = 5 turns x = 1000 = 3*256 + 232 into 3*5 + 232 = 247, which
        // equals 1000 mod 251.
        while (x.GetBitLength() > qLen + 1) {
            TBigInteger u = x.ShiftRight(qLen);
            const TBigInteger v = x.Remainder(qMod);
            if (!rIsOne) u = u.Multiply(Fr);
            x = u.Add(v);
        }
    } else if (x.GetBitLength() > (qLen << 1)) {
        // Beyond the range the Barrett step is made for (products of reduced values):
        // one step would leave x far above q and the subtraction loop below would not
        // end in any useful time, so take the plain remainder.
        x = x.Mod(Fq);
    } else {
        // Barrett-like: r = -floor(4^qLen / q).
        const int32_t d = ((qLen - 1) & 31) + 1;
        // d is ((qLen - 1) mod 32) + 1: 32 for qLen = 256 and 8 for qLen = 264. quot estimates
        // floor(x / q) from the high bits of x, and the rest is computed modulo 2^(qLen + d),
        // leaving x above its residue by a few multiples of q that the final loop removes.
        const TBigInteger mu = Fr.Negate();
        const TBigInteger u = mu.Multiply(x.ShiftRight(qLen - d));
        const TBigInteger quot = u.ShiftRight(qLen + d);
        const TBigInteger bk1 = TBigInteger::One().ShiftLeft(qLen + d);
        const TBigInteger v = quot.Multiply(Fq).Remainder(bk1);
        x = x.Remainder(bk1).Subtract(v);
        // Adding 2^(qLen + d) back undoes a wrap below zero of the truncated difference.
        if (x.GetSignValue() < 0) x = x.Add(bk1);
    }
    while (x.CompareTo(Fq) >= 0) x = x.Subtract(Fq);
    if (negative && x.GetSignValue() != 0) x = Fq.Subtract(x);
    return x;
}

namespace {

// Scratch size of the word folding, in 32-bit words.
constexpr int32_t kFoldMax = 40;

// Folds the len-word value in z (least significant word first; the words of z from len
// on are zero) with 2^(32n) = r (mod q) until it is below 2^(32n), subtracts q while it is
// not below q, and returns the result. The scratch words are wiped.
TBigInteger FoldWords(uint32_t (&z)[kFoldMax], int32_t len, int32_t n, const uint32_t* q, uint64_t r) {
    uint32_t hi[kFoldMax];
    int32_t hiUsed = 0;
    // Each pass shrinks the value to about n words plus the width of hi*r. With n = 8 and a 33-bit
    // r, 16 words fold to at most 10, then to at most 9, then to 8.
    while (len > n) {
        // z = lo + hi * r, where lo = z[0..n) and hi = z[n..len).
        const int32_t hiLen = len - n;
        std::memcpy(hi, z + n, static_cast<size_t>(hiLen) * 4u);
        std::memset(z + n, 0, static_cast<size_t>(hiLen) * 4u);
        if (hiLen > hiUsed) hiUsed = hiLen;
        unsigned __int128 carry = 0;
        int32_t i = 0;
        for (; i < hiLen; ++i) {
            // r can have 64 bits, so hi[i]*r needs up to 96 bits; the 128-bit accumulator holds it
            // together with the carry.
            carry += static_cast<unsigned __int128>(hi[i]) * r + z[i];
            z[i] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        // The leftover carry ripples into the higher words of z, which are zero from len on.
        for (; carry != 0; ++i) {
            carry += z[i];
            z[i] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        // The new length is at least n because lo keeps its words; leading zero words are then
        // trimmed so the loop test sees the true size.
        len = i > n ? i : n;
        while (len > 0 && z[len - 1] == 0) --len;
    }

    // Now z < 2^(32n); subtract q while z >= q.
    for (;;) {
        int32_t cmp = 0;
        // Words are compared from the most significant one; an equal value does not count as below
        // q, so z = q becomes 0.
        for (int32_t i = n - 1; i >= 0 && cmp == 0; --i) cmp = z[i] < q[i] ? -1 : (z[i] > q[i] ? 1 : 0);
        if (cmp < 0) break;
        int64_t borrow = 0;
        for (int32_t i = 0; i < n; ++i) {
            // The signed 64-bit sum with an arithmetic right shift carries a borrow of -1 or 0
            // into the next word.
            borrow += static_cast<int64_t>(z[i]) - static_cast<int64_t>(q[i]);
            z[i] = static_cast<uint32_t>(borrow);
            borrow >>= 32;
        }
    }

    uint8_t bytes[4 * kFoldMax];
    // The n words are written big-endian, most significant first, for TBigInteger::Create with
    // sign 1.
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t w = z[n - 1 - i];
        bytes[4 * i] = static_cast<uint8_t>(w >> 24);
        bytes[4 * i + 1] = static_cast<uint8_t>(w >> 16);
        bytes[4 * i + 2] = static_cast<uint8_t>(w >> 8);
        bytes[4 * i + 3] = static_cast<uint8_t>(w);
    }
    TBigInteger x = TBigInteger::Create(1, bytes, static_cast<size_t>(4 * n));
    // Every scratch copy of the value is wiped before returning.
    SecureZero(bytes, static_cast<size_t>(4 * n));
    SecureZero(z, static_cast<size_t>(n) * 4u);
    if (hiUsed > 0) SecureZero(hi, static_cast<size_t>(hiUsed) * 4u);
    return x;
}

// Builds the integer from m limbs (least significant first) and wipes them.
TBigInteger LimbsToBigInteger(uint64_t* z, int32_t m) {
    // Magnitude words, most significant first (leading zero words are dropped by Create),
    // in a per-thread scratch vector that is reused (and wiped) instead of allocated.
    thread_local std::vector<uint32_t> mag;
    // Each 64-bit limb splits into its high and then its low 32-bit word, starting from the top
    // limb, so mag ends up most significant first. The thread_local vector keeps its capacity
    // across calls on the same thread.
    mag.resize(static_cast<size_t>(2 * m));
    for (int32_t i = 0; i < m; ++i) {
        const uint64_t w = z[m - 1 - i];
        mag[static_cast<size_t>(2 * i)] = static_cast<uint32_t>(w >> 32);
        mag[static_cast<size_t>(2 * i + 1)] = static_cast<uint32_t>(w);
    }
    TBigInteger x = TBigInteger::Create(1, mag, true);
    SecureZero(mag.data(), mag.size() * 4u);
    SecureZero(z, static_cast<size_t>(m) * 8u);
    return x;
}

// The same on 64-bit limbs for an even word count (m = n / 2 limbs): z holds len limbs,
// the limbs of z from len on are zero.
constexpr int32_t kFoldMax64 = kFoldMax / 2;

// The passes are the same as in FoldWords but on 64-bit limbs, so a limb times a 64-bit r plus the
// carry fits the 128-bit accumulator.
TBigInteger FoldLimbs(uint64_t (&z)[kFoldMax64], int32_t len, int32_t m, const uint64_t* q, uint64_t r) {
    uint64_t hi[kFoldMax64];
    int32_t hiUsed = 0;
    while (len > m) {
        const int32_t hiLen = len - m;
        std::memcpy(hi, z + m, static_cast<size_t>(hiLen) * 8u);
        std::memset(z + m, 0, static_cast<size_t>(hiLen) * 8u);
        if (hiLen > hiUsed) hiUsed = hiLen;
        unsigned __int128 carry = 0;
        int32_t i = 0;
        for (; i < hiLen; ++i) {
            carry += static_cast<unsigned __int128>(hi[i]) * r + z[i];
            z[i] = static_cast<uint64_t>(carry);
            carry >>= 64;
        }
        for (; carry != 0; ++i) {
            carry += z[i];
            z[i] = static_cast<uint64_t>(carry);
            carry >>= 64;
        }
        len = i > m ? i : m;
        while (len > 0 && z[len - 1] == 0) --len;
    }

    for (;;) {
        int32_t cmp = 0;
        for (int32_t i = m - 1; i >= 0 && cmp == 0; --i) cmp = z[i] < q[i] ? -1 : (z[i] > q[i] ? 1 : 0);
        if (cmp < 0) break;
        uint64_t borrow = 0;
        for (int32_t i = 0; i < m; ++i) {
            // The borrow is bit 64 of the 128-bit difference, which is set exactly when the
            // subtraction wrapped below zero.
            const unsigned __int128 d = static_cast<unsigned __int128>(z[i]) - q[i] - borrow;
            z[i] = static_cast<uint64_t>(d);
            borrow = static_cast<uint64_t>(d >> 64) & 1u;
        }
    }

    // LimbsToBigInteger also wipes the first m limbs of z.
    TBigInteger x = LimbsToBigInteger(z, m);
    if (hiUsed > 0) SecureZero(hi, static_cast<size_t>(hiUsed) * 8u);
    return x;
}

// a * b mod q for M-limb operands (zero-padded), q with a residue r = 2^(64M) - q below
// 2^64, in fixed-size loops the compiler unrolls (M = 4: 256-bit moduli like secp256k1).
template <int M>
TBigInteger MultiplyFoldFixed(const uint64_t* a, const uint64_t* b, const uint64_t* q, uint64_t r) {
    static_assert(M >= 3, "the folds below assume at least three limbs");
    // z holds the full 2M-limb schoolbook product; it starts at zero so each row can add into the
    // earlier rows.
    uint64_t z[2 * M] = {};
    for (int i = 0; i < M; ++i) {
        unsigned __int128 c = 0;
        const unsigned __int128 ai = a[i];
        for (int j = 0; j < M; ++j) {
            c += ai * b[j] + z[i + j];
            z[i + j] = static_cast<uint64_t>(c);
            c >>= 64;
        }
        z[i + M] = static_cast<uint64_t>(c);
    }
    // t = lo + hi * r: below 2^(64M) * (r + 1), so the carry limb is below 2^64.
    uint64_t t[M];
    unsigned __int128 c = 0;
    // This folds hi = z[M..2M) once, using 2^(64M) = r mod q.
    for (int i = 0; i < M; ++i) {
        c += static_cast<unsigned __int128>(z[M + i]) * r + z[i];
        t[i] = static_cast<uint64_t>(c);
        c >>= 64;
    }
    // Fold the carry limb (and the at most one bit that this leaves) the same way.
    while (c != 0) {
        // Each round folds the carry limb back in as c*r and stops once the addition into t leaves
        // no carry.
        unsigned __int128 d = static_cast<unsigned __int128>(static_cast<uint64_t>(c)) * r;
        for (int i = 0; i < M; ++i) {
            d += t[i];
            t[i] = static_cast<uint64_t>(d);
            d >>= 64;
        }
        c = d;
    }
    // t is now below 2^(64M), and 2^(64M) - q = r is below q, so at most one subtraction of q is
    // needed.
    for (;;) {
        int cmp = 0;
        for (int i = M - 1; i >= 0 && cmp == 0; --i) cmp = t[i] < q[i] ? -1 : (t[i] > q[i] ? 1 : 0);
        if (cmp < 0) break;
        uint64_t borrow = 0;
        for (int i = 0; i < M; ++i) {
            const unsigned __int128 d = static_cast<unsigned __int128>(t[i]) - q[i] - borrow;
            t[i] = static_cast<uint64_t>(d);
            borrow = static_cast<uint64_t>(d >> 64) & 1u;
        }
    }
    SecureZero(z, sizeof(z));
    return LimbsToBigInteger(t, M);
}

// Little-endian 32-bit words to 64-bit limbs (len words, len even or the top word alone).
void WordsToLimbs(const uint32_t* w, int32_t len, uint64_t* limbs) {
    // An odd len leaves the last limb with a zero high half: 3 words give 2 limbs.
    for (int32_t i = 0; 2 * i < len; ++i) {
        const uint64_t lo = w[2 * i];
        const uint64_t hi = 2 * i + 1 < len ? w[2 * i + 1] : 0u;
        limbs[i] = lo | (hi << 32);
    }
}

}  // namespace

bool TFpFieldElement::CanFoldOnWords() const {
    // Word-aligned moduli with a positive residue of at most 64 bits (secp256k1:
    // r = 2^32 + 977), at most 16 words.
    const int32_t qLen = Fq.GetBitLength();
    return Fr.GetSignValue() > 0 && (qLen & 31) == 0 && qLen <= 512 && Fr.GetBitLength() <= 64;
}

bool TFpFieldElement::FoldOnWords(TBigInteger& x) const {
    // The same folding as in ModReduce (2^qLen = r mod q) done on 32-bit words, for
    // word-aligned moduli with a residue of at most 64 bits. Returns false when the value
    // or modulus does not fit this form.
    if (!CanFoldOnWords()) return false;
    const int32_t n = Fq.GetBitLength() >> 5;
    const int32_t len = x.GetMagnitudeLength();
    // Inputs longer than kFoldMax - 4 = 36 words decline, and ModReduce then uses its bit-level
    // fold.
    if (len > kFoldMax - 4) return false;

    const uint64_t r = static_cast<uint64_t>(Fr.GetInt64Value());
    // An even word count goes through 64-bit limbs: (len + 1) / 2 limbs of x against n / 2 limbs
    // of q.
    if ((n & 1) == 0) {
        uint64_t q64[kFoldMax64 / 2];
        uint64_t z[kFoldMax64] = {};
        WordsToLimbs(Fq.GetWordsLE(), n, q64);
        if (len > 0) WordsToLimbs(x.GetWordsLE(), len, z);
        x = FoldLimbs(z, (len + 1) >> 1, n >> 1, q64, r);
        return true;
    }
    // An odd word count is folded directly on 32-bit words.
    uint32_t z[kFoldMax] = {};
    if (len > 0) std::memcpy(z, x.GetWordsLE(), static_cast<size_t>(len) * 4u);
    x = FoldWords(z, len, n, Fq.GetWordsLE(), r);
    return true;
}

bool TFpFieldElement::MultiplyFoldOnWords(const TBigInteger& x1, const TBigInteger& x2, TBigInteger& out) const {
    // x1 * x2 formed on words in place and folded at once (no intermediate integer).
    if (!CanFoldOnWords() || x1.GetSignValue() < 0 || x2.GetSignValue() < 0) return false;
    const int32_t n = Fq.GetBitLength() >> 5;
    const int32_t len1 = x1.GetMagnitudeLength(), len2 = x2.GetMagnitudeLength();
    // Each operand must fit in n words, which reduced values below q do; negative operands or a
    // modulus outside the form decline, and ModMult multiplies and calls ModReduce instead.
    if (len1 > n || len2 > n) return false;

    const uint32_t* a = x1.GetWordsLE();
    const uint32_t* b = x2.GetWordsLE();
    const uint64_t r = static_cast<uint64_t>(Fr.GetInt64Value());

    if (n == 8) {
        // 256-bit moduli (secp256k1): four 64-bit limbs; on this little-endian target two
        // consecutive 32-bit words are one limb, so the words are copied as they are.
        static_assert(std::endian::native == std::endian::little);
        // ab holds a in limbs 0 to 3 and b in limbs 4 to 7, zero-padded when an operand has fewer
        // than 8 words.
        uint64_t ab[8] = {};
        uint64_t q4[4];
        if (len1 > 0) std::memcpy(ab, a, static_cast<size_t>(len1) * 4u);
        if (len2 > 0) std::memcpy(ab + 4, b, static_cast<size_t>(len2) * 4u);
        std::memcpy(q4, Fq.GetWordsLE(), sizeof(q4));
        out = MultiplyFoldFixed<4>(ab, ab + 4, q4, r);
        SecureZero(ab, sizeof(ab));
        return true;
    }

    if ((n & 1) == 0) {
        // 64-bit limbs: a quarter of the word products.
        const int32_t m = n >> 1;
        const int32_t l1 = (len1 + 1) >> 1, l2 = (len2 + 1) >> 1;
        uint64_t a64[kFoldMax64 / 2] = {}, b64[kFoldMax64 / 2] = {}, q64[kFoldMax64 / 2];
        WordsToLimbs(a, len1, a64);
        WordsToLimbs(b, len2, b64);
        WordsToLimbs(Fq.GetWordsLE(), n, q64);
        uint64_t z[kFoldMax64] = {};
        // This is a schoolbook product over the used limbs only; each row writes z[i + l2] while
        // that limb is still zero.
        for (int32_t i = 0; i < l1; ++i) {
            unsigned __int128 carry = 0;
            const unsigned __int128 ai = a64[i];
            for (int32_t j = 0; j < l2; ++j) {
                carry += ai * b64[j] + z[i + j];
                z[i + j] = static_cast<uint64_t>(carry);
                carry >>= 64;
            }
            z[i + l2] = static_cast<uint64_t>(carry);
        }
        // Trimming leading zero limbs lets FoldLimbs skip folding when the product already fits in
        // m limbs.
        int32_t len = l1 + l2;
        while (len > 0 && z[len - 1] == 0) --len;
        out = FoldLimbs(z, len, m, q64, r);
        SecureZero(a64, sizeof(a64));
        SecureZero(b64, sizeof(b64));
        return true;
    }

    // For odd n the product uses 32-bit words, and a*b + z + carry stays below 2^64 in the 64-bit
    // accumulator.
    uint32_t z[kFoldMax] = {};
    for (int32_t i = 0; i < len1; ++i) {
        uint64_t carry = 0;
        const uint64_t ai = a[i];
        for (int32_t j = 0; j < len2; ++j) {
            carry += ai * b[j] + z[i + j];
            z[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        z[i + len2] = static_cast<uint32_t>(carry);
    }
    int32_t len = len1 + len2;
    while (len > 0 && z[len - 1] == 0) --len;
    out = FoldWords(z, len, n, Fq.GetWordsLE(), r);
    return true;
}

IECFieldElementPtr TFpFieldElement::Add(const IECFieldElementPtr& b) const {
    TBigInteger h;
    // h receives a copy only when b is not a plain TFpFieldElement.
    return Make(ModAdd(Fx, FpValue(b, h)));
}

IECFieldElementPtr TFpFieldElement::AddOne() const {
    TBigInteger x2 = Fx.Add(TBigInteger::One());
    // x + 1 can reach q only from q - 1, which wraps to 0.
    if (x2.CompareTo(Fq) == 0) x2 = TBigInteger::Zero();
    return Make(x2);
}

IECFieldElementPtr TFpFieldElement::Subtract(const IECFieldElementPtr& b) const {
    TBigInteger h;
    return Make(ModSubtract(Fx, FpValue(b, h)));
}

IECFieldElementPtr TFpFieldElement::Multiply(const IECFieldElementPtr& b) const {
    TBigInteger h;
    return Make(ModMult(Fx, FpValue(b, h)));
}

IECFieldElementPtr TFpFieldElement::Divide(const IECFieldElementPtr& b) const {
    TBigInteger h;
    return Make(ModMult(Fx, ModInverse(FpValue(b, h))));
}

IECFieldElementPtr TFpFieldElement::Negate() const {
    // Zero returns itself because q - 0 = q would fail the constructor's range check.
    if (Fx.GetSignValue() == 0) return Self();
    return Make(Fq.Subtract(Fx));
}

IECFieldElementPtr TFpFieldElement::Square() const { return Make(ModMult(Fx, Fx)); }

IECFieldElementPtr TFpFieldElement::Invert() const { return Make(ModInverse(Fx)); }

IECFieldElementPtr TFpFieldElement::MultiplyMinusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                                         const IECFieldElementPtr& y) const {
    TBigInteger hb, hx, hy;
    const TBigInteger ab = Fx.Multiply(FpValue(b, hb));
    const TBigInteger xy = FpValue(x, hx).Multiply(FpValue(y, hy));
    // The unreduced difference may be negative; ModReduce reduces its magnitude and restores the
    // sign as q - |d|.
    return Make(ModReduce(ab.Subtract(xy)));
}

IECFieldElementPtr TFpFieldElement::MultiplyPlusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                                        const IECFieldElementPtr& y) const {
    TBigInteger hb, hx, hy;
    const TBigInteger ab = Fx.Multiply(FpValue(b, hb));
    const TBigInteger xy = FpValue(x, hx).Multiply(FpValue(y, hy));
    TBigInteger sum = ab.Add(xy);
    // With a negative r, the sum of two products below q^2 can reach 2*qLen + 1 bits, past the
    // Barrett range, where ModReduce takes the plain remainder. Subtracting q*2^qLen, a multiple
    // of q, brings it back to at most 2*qLen bits without changing the residue.
    if (Fr.GetIsInitialized() && Fr.GetSignValue() < 0 && sum.GetBitLength() > (Fq.GetBitLength() << 1))
        sum = sum.Subtract(Fq.ShiftLeft(Fq.GetBitLength()));
    return Make(ModReduce(sum));
}

IECFieldElementPtr TFpFieldElement::SquareMinusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const {
    TBigInteger hx, hy;
    const TBigInteger aa = Fx.Multiply(Fx);
    const TBigInteger xy = FpValue(x, hx).Multiply(FpValue(y, hy));
    return Make(ModReduce(aa.Subtract(xy)));
}

IECFieldElementPtr TFpFieldElement::SquarePlusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const {
    TBigInteger hx, hy;
    const TBigInteger aa = Fx.Multiply(Fx);
    const TBigInteger xy = FpValue(x, hx).Multiply(FpValue(y, hy));
    TBigInteger sum = aa.Add(xy);
    // This is the same range adjustment as in MultiplyPlusProduct, for the same reason.
    if (Fr.GetIsInitialized() && Fr.GetSignValue() < 0 && sum.GetBitLength() > (Fq.GetBitLength() << 1))
        sum = sum.Subtract(Fq.ShiftLeft(Fq.GetBitLength()));
    return Make(ModReduce(sum));
}

IECFieldElementPtr TFpFieldElement::CheckSqrt(const IECFieldElementPtr& z) const {
    // The candidate is returned only if its square equals this element, so a non-residue yields
    // null.
    if (z->Square()->Equals(Self())) return z;
    return nullptr;
}

std::array<TBigInteger, 2> TFpFieldElement::LucasSequence(const TBigInteger& P, const TBigInteger& Q,
                                                          const TBigInteger& k) const {
    // Computes U_k and V_k of the Lucas sequences for P and Q mod q with a ladder over the bits of
    // k from the top. Ql and Qh track the powers of Q reached so far, and the s trailing zero bits
    // are handled by doubling steps after the ladder.
    const int32_t n = k.GetBitLength();
    const int32_t s = k.GetLowestSetBit();

    TBigInteger Uh = TBigInteger::One();
    TBigInteger Vl = TBigInteger::Two();
    TBigInteger Vh = P;
    TBigInteger Ql = TBigInteger::One();
    TBigInteger Qh = TBigInteger::One();

    for (int32_t j = n - 1; j >= s + 1; --j) {
        Ql = ModMult(Ql, Qh);
        // A one bit moves the index pair (m, m + 1) to (2m + 1, 2m + 2), and a zero bit moves it
        // to (2m, 2m + 1). The subtractions can go negative, which ModReduce handles.
        if (k.TestBit(j)) {
            Qh = ModMult(Ql, Q);
            Uh = ModMult(Uh, Vh);
            Vl = ModReduce(Vh.Multiply(Vl).Subtract(P.Multiply(Ql)));
            Vh = ModReduce(Vh.Multiply(Vh).Subtract(Qh.ShiftLeft(1)));
        } else {
            Qh = Ql;
            Uh = ModReduce(Uh.Multiply(Vl).Subtract(Ql));
            Vh = ModReduce(Vh.Multiply(Vl).Subtract(P.Multiply(Ql)));
            Vl = ModReduce(Vl.Multiply(Vl).Subtract(Ql.ShiftLeft(1)));
        }
    }

    // Bit s is known to be 1, so this step handles it without a test and leaves Ql ready for the
    // doublings.
    Ql = ModMult(Ql, Qh);
    Qh = ModMult(Ql, Q);
    Uh = ModReduce(Uh.Multiply(Vl).Subtract(Ql));
    Vl = ModReduce(Vh.Multiply(Vl).Subtract(P.Multiply(Ql)));
    Ql = ModMult(Ql, Qh);

    // Each doubling applies U_2m = U_m*V_m and V_2m = V_m^2 - 2Q^m.
    for (int32_t j = 1; j <= s; ++j) {
        Uh = ModMult(Uh, Vl);
        Vl = ModReduce(Vl.Multiply(Vl).Subtract(Ql.ShiftLeft(1)));
        Ql = ModMult(Ql, Ql);
    }
    return {Uh, Vl};
}

IECFieldElementPtr TFpFieldElement::Sqrt() const {
    // 0 and 1 are their own square roots.
    if (GetIsZero() || GetIsOne()) return Self();
    // Only odd moduli are handled.
    if (!Fq.TestBit(0)) throw ENotImplementedCryptoException("Even Value of Q");

    if (Fq.TestBit(1)) {
        // q = 3 (mod 4): x^((q + 1) / 4).
        const TBigInteger e = Fq.ShiftRight(2).Add(TBigInteger::One());
        // For q = 4m + 3, q >> 2 = m, so the exponent is (q + 1) / 4: q = 7 and x = 2 give 2^2 =
        // 4, and 4^2 = 16 = 2 mod 7.
        return CheckSqrt(Make(Fx.ModPow(e, Fq)));
    }

    if (Fq.TestBit(2)) {
        // q = 5 (mod 8): Atkin's method.
        const TBigInteger t1 = Fx.ModPow(Fq.ShiftRight(3), Fq);
        // Here t1 = x^((q - 5) / 8), t2 = x^((q + 3) / 8) and t3 = x^((q - 1) / 4). For q = 13 and
        // x = 3 this gives t1 = 3, t2 = 9 and t3 = 27 = 1, and 9^2 = 81 = 3 mod 13.
        const TBigInteger t2 = ModMult(t1, Fx);
        const TBigInteger t3 = ModMult(t2, t1);
        if (t3.Equals(TBigInteger::One())) return CheckSqrt(Make(t2));
        // When t3 is not 1, t2 is multiplied by 2^(q >> 2), which is 2^((q - 1) / 4) for q = 8m +
        // 5; CheckSqrt rejects the result for a non-residue.
        const TBigInteger t4 = TBigInteger::Two().ModPow(Fq.ShiftRight(2), Fq);
        const TBigInteger y = ModMult(t2, t4);
        return CheckSqrt(Make(y));
    }

    // q = 1 (mod 8): Lucas sequences.
    const TBigInteger legendreExponent = Fq.ShiftRight(1);
    // Euler's criterion: for a non-residue x^((q - 1) / 2) is not 1, so there is no root.
    if (!Fx.ModPow(legendreExponent, Fq).Equals(TBigInteger::One())) return nullptr;

    const TBigInteger X = Fx;
    const TBigInteger fourX = ModDouble(ModDouble(X));
    const TBigInteger k = legendreExponent.Add(TBigInteger::One());
    const TBigInteger qMinusOne = Fq.Subtract(TBigInteger::One());
    const int32_t qBits = Fq.GetBitLength();

    // A random P below q is drawn until P^2 - 4x is a non-residue. Lucas sequences with Q = x and
    // k = (q + 1) / 2 then give a V with V^2 = 4x, whose half is a root; ModHalfAbs may return its
    // negative, which is also a root.
    for (;;) {
        TBigInteger P;
        do {
            P = TBigInteger::Arbitrary(qBits);
        } while (P.CompareTo(Fq) >= 0 ||
                 !ModReduce(P.Multiply(P).Subtract(fourX)).ModPow(legendreExponent, Fq).Equals(qMinusOne));

        const std::array<TBigInteger, 2> result = LucasSequence(P, X, k);
        const TBigInteger& U = result[0];
        const TBigInteger& V = result[1];

        if (ModMult(V, V).Equals(fourX)) return Make(ModHalfAbs(V));
        // If V fails and U is neither 1 nor q - 1, null is returned; otherwise the loop tries a
        // new P.
        if (!U.Equals(TBigInteger::One()) && !U.Equals(qMinusOne)) return nullptr;
    }
}

bool TFpFieldElement::Equals(const IECFieldElementPtr& other) const {
    if (other.get() == this) return true;
    if (!other) return false;
    // Two elements of this class compare both modulus and value; any other class falls back to
    // comparing values only.
    if (const auto* fp = dynamic_cast<const TFpFieldElement*>(other.get()))
        return Fq.Equals(fp->Fq) && Fx.Equals(fp->Fx);
    return TECFieldElement::Equals(other);
}

// The hash is the XOR of the hashes of q and x.
int32_t TFpFieldElement::GetHashCode() const { return Fq.GetHashCode() ^ Fx.GetHashCode(); }
