#include "crypto/ec/field/FpFieldElement.h"

#include <cstring>
#include <utility>
#include <vector>

#include "crypto/ec/nat/Mod.h"
#include "crypto/ec/nat/Nat.h"
#include "crypto/hash/CryptoExceptions.h"

namespace {

const TBigInteger& FpValue(const IECFieldElementPtr& e, TBigInteger& holder) {
    holder = e->ToBigInteger();
    return holder;
}

}  // namespace

TFpFieldElement::TFpFieldElement(const TBigInteger& q, const TBigInteger& x)
    : TFpFieldElement(q, CalculateResidue(q), x) {}

TFpFieldElement::TFpFieldElement(const TBigInteger& q, const TBigInteger& r, const TBigInteger& x) {
    if (!x.GetIsInitialized() || x.GetSignValue() < 0 || x.CompareTo(q) >= 0)
        throw EArgumentCryptoException("Value Invalid in Fp Field Element, \" x \"");
    Fq = q;
    Fr = r;
    Fx = x;
}

std::shared_ptr<TFpFieldElement> TFpFieldElement::Create(const TBigInteger& q, const TBigInteger& x) {
    return std::make_shared<TFpFieldElement>(q, x);
}

std::shared_ptr<TFpFieldElement> TFpFieldElement::Create(const TBigInteger& q, const TBigInteger& r,
                                                         const TBigInteger& x) {
    return std::make_shared<TFpFieldElement>(q, r, x);
}

std::shared_ptr<TFpFieldElement> TFpFieldElement::Make(const TBigInteger& x) const {
    return std::make_shared<TFpFieldElement>(Fq, Fr, x);
}

TBigInteger TFpFieldElement::CalculateResidue(const TBigInteger& p) {
    const int32_t bitLength = p.GetBitLength();
    if (bitLength >= 96) {
        const TBigInteger firstWord = p.ShiftRight(bitLength - 64);
        if (firstWord.GetInt64Value() == -1) return TBigInteger::One().ShiftLeft(bitLength).Subtract(p);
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
    if (x3.GetSignValue() < 0) x3 = x3.Add(Fq);
    return x3;
}

TBigInteger TFpFieldElement::ModHalf(const TBigInteger& x) const {
    if (x.TestBit(0)) return Fq.Add(x).ShiftRight(1);
    return x.ShiftRight(1);
}

TBigInteger TFpFieldElement::ModHalfAbs(const TBigInteger& x) const {
    if (x.TestBit(0)) return Fq.Subtract(x).ShiftRight(1);
    return x.ShiftRight(1);
}

TBigInteger TFpFieldElement::ModInverse(const TBigInteger& x) const {
    const int32_t bits = GetFieldSize();
    const int32_t len = (bits + 31) >> 5;
    std::vector<uint32_t> p = TNat::FromBigInteger(bits, Fq);
    std::vector<uint32_t> n = TNat::FromBigInteger(bits, x);
    std::vector<uint32_t> z(static_cast<size_t>(len));
    TMod::Invert(p, n, z);
    return TNat::ToBigInteger(len, z.data());
}

TBigInteger TFpFieldElement::ModMult(const TBigInteger& x1, const TBigInteger& x2) const {
    return ModReduce(x1.Multiply(x2));
}

TBigInteger TFpFieldElement::ModReduce(const TBigInteger& xIn) const {
    if (!Fr.GetIsInitialized()) return xIn.Mod(Fq);

    const bool negative = xIn.GetSignValue() < 0;
    TBigInteger x = xIn.Abs();
    const int32_t qLen = Fq.GetBitLength();
    if (Fr.GetSignValue() > 0 && FoldOnWords(x)) {
        if (negative && x.GetSignValue() != 0) x = Fq.Subtract(x);
        return x;
    }
    if (Fr.GetSignValue() > 0) {
        // Folding: 2^qLen = r (mod q), so the bits above qLen fold down multiplied by r.
        const TBigInteger qMod = TBigInteger::One().ShiftLeft(qLen);
        const bool rIsOne = Fr.Equals(TBigInteger::One());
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
        const TBigInteger mu = Fr.Negate();
        const TBigInteger u = mu.Multiply(x.ShiftRight(qLen - d));
        const TBigInteger quot = u.ShiftRight(qLen + d);
        const TBigInteger bk1 = TBigInteger::One().ShiftLeft(qLen + d);
        const TBigInteger v = quot.Multiply(Fq).Remainder(bk1);
        x = x.Remainder(bk1).Subtract(v);
        if (x.GetSignValue() < 0) x = x.Add(bk1);
    }
    while (x.CompareTo(Fq) >= 0) x = x.Subtract(Fq);
    if (negative && x.GetSignValue() != 0) x = Fq.Subtract(x);
    return x;
}

bool TFpFieldElement::FoldOnWords(TBigInteger& x) const {
    // The same folding as below (2^qLen = r mod q) done on 32-bit words in place, for
    // word-aligned moduli with a residue of at most 64 bits (secp256k1: r = 2^32 + 977).
    // Returns false when the value or modulus does not fit this form.
    const int32_t qLen = Fq.GetBitLength();
    if ((qLen & 31) != 0 || Fr.GetBitLength() > 64) return false;
    const int32_t n = qLen >> 5;
    constexpr int32_t kMax = 40;
    int32_t len = x.GetMagnitudeLength();
    if (n > 16 || len > kMax - 4) return false;

    uint32_t z[kMax] = {};
    if (len > 0) std::memcpy(z, x.GetWordsLE(), static_cast<size_t>(len) * 4u);
    const uint64_t r = static_cast<uint64_t>(Fr.GetInt64Value());
    const uint64_t r0 = static_cast<uint32_t>(r), r1 = r >> 32;

    while (len > n) {
        // z = lo + hi * r, where lo = z[0..n) and hi = z[n..len).
        uint32_t hi[kMax];
        const int32_t hiLen = len - n;
        std::memcpy(hi, z + n, static_cast<size_t>(hiLen) * 4u);
        std::memset(z + n, 0, static_cast<size_t>(kMax - n) * 4u);
        for (const auto& [factor, shift] : {std::pair<uint64_t, int32_t>{r0, 0}, {r1, 1}}) {
            if (factor == 0) continue;
            uint64_t carry = 0;
            int32_t i = 0;
            for (; i < hiLen; ++i) {
                carry += static_cast<uint64_t>(z[i + shift]) + static_cast<uint64_t>(hi[i]) * factor;
                z[i + shift] = static_cast<uint32_t>(carry);
                carry >>= 32;
            }
            for (int32_t k = i + shift; carry != 0; ++k) {
                carry += z[k];
                z[k] = static_cast<uint32_t>(carry);
                carry >>= 32;
            }
        }
        len = kMax;
        while (len > 0 && z[len - 1] == 0) --len;
    }

    // Now z < 2^qLen; subtract q while z >= q.
    const uint32_t* q = Fq.GetWordsLE();
    for (;;) {
        int32_t cmp = 0;
        for (int32_t i = n - 1; i >= 0 && cmp == 0; --i) cmp = z[i] < q[i] ? -1 : (z[i] > q[i] ? 1 : 0);
        if (cmp < 0) break;
        int64_t borrow = 0;
        for (int32_t i = 0; i < n; ++i) {
            borrow += static_cast<int64_t>(z[i]) - static_cast<int64_t>(q[i]);
            z[i] = static_cast<uint32_t>(borrow);
            borrow >>= 32;
        }
    }

    std::vector<uint32_t> mag(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) mag[static_cast<size_t>(i)] = z[n - 1 - i];
    x = TBigInteger::Create(1, mag, true);
    SecureZero(z, sizeof(z));
    return true;
}

IECFieldElementPtr TFpFieldElement::Add(const IECFieldElementPtr& b) const {
    TBigInteger h;
    return Make(ModAdd(Fx, FpValue(b, h)));
}

IECFieldElementPtr TFpFieldElement::AddOne() const {
    TBigInteger x2 = Fx.Add(TBigInteger::One());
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
    if (Fx.GetSignValue() == 0) return Self();
    return Make(Fq.Subtract(Fx));
}

IECFieldElementPtr TFpFieldElement::Square() const { return Make(ModMult(Fx, Fx)); }

IECFieldElementPtr TFpFieldElement::Invert() const { return Make(ModInverse(Fx)); }

IECFieldElementPtr TFpFieldElement::MultiplyMinusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                                         const IECFieldElementPtr& y) const {
    const TBigInteger ab = Fx.Multiply(b->ToBigInteger());
    const TBigInteger xy = x->ToBigInteger().Multiply(y->ToBigInteger());
    return Make(ModReduce(ab.Subtract(xy)));
}

IECFieldElementPtr TFpFieldElement::MultiplyPlusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                                        const IECFieldElementPtr& y) const {
    const TBigInteger ab = Fx.Multiply(b->ToBigInteger());
    const TBigInteger xy = x->ToBigInteger().Multiply(y->ToBigInteger());
    TBigInteger sum = ab.Add(xy);
    if (Fr.GetIsInitialized() && Fr.GetSignValue() < 0 && sum.GetBitLength() > (Fq.GetBitLength() << 1))
        sum = sum.Subtract(Fq.ShiftLeft(Fq.GetBitLength()));
    return Make(ModReduce(sum));
}

IECFieldElementPtr TFpFieldElement::SquareMinusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const {
    const TBigInteger aa = Fx.Multiply(Fx);
    const TBigInteger xy = x->ToBigInteger().Multiply(y->ToBigInteger());
    return Make(ModReduce(aa.Subtract(xy)));
}

IECFieldElementPtr TFpFieldElement::SquarePlusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const {
    const TBigInteger aa = Fx.Multiply(Fx);
    const TBigInteger xy = x->ToBigInteger().Multiply(y->ToBigInteger());
    TBigInteger sum = aa.Add(xy);
    if (Fr.GetIsInitialized() && Fr.GetSignValue() < 0 && sum.GetBitLength() > (Fq.GetBitLength() << 1))
        sum = sum.Subtract(Fq.ShiftLeft(Fq.GetBitLength()));
    return Make(ModReduce(sum));
}

IECFieldElementPtr TFpFieldElement::CheckSqrt(const IECFieldElementPtr& z) const {
    if (z->Square()->Equals(Self())) return z;
    return nullptr;
}

std::array<TBigInteger, 2> TFpFieldElement::LucasSequence(const TBigInteger& P, const TBigInteger& Q,
                                                          const TBigInteger& k) const {
    const int32_t n = k.GetBitLength();
    const int32_t s = k.GetLowestSetBit();

    TBigInteger Uh = TBigInteger::One();
    TBigInteger Vl = TBigInteger::Two();
    TBigInteger Vh = P;
    TBigInteger Ql = TBigInteger::One();
    TBigInteger Qh = TBigInteger::One();

    for (int32_t j = n - 1; j >= s + 1; --j) {
        Ql = ModMult(Ql, Qh);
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

    Ql = ModMult(Ql, Qh);
    Qh = ModMult(Ql, Q);
    Uh = ModReduce(Uh.Multiply(Vl).Subtract(Ql));
    Vl = ModReduce(Vh.Multiply(Vl).Subtract(P.Multiply(Ql)));
    Ql = ModMult(Ql, Qh);

    for (int32_t j = 1; j <= s; ++j) {
        Uh = ModMult(Uh, Vl);
        Vl = ModReduce(Vl.Multiply(Vl).Subtract(Ql.ShiftLeft(1)));
        Ql = ModMult(Ql, Ql);
    }
    return {Uh, Vl};
}

IECFieldElementPtr TFpFieldElement::Sqrt() const {
    if (GetIsZero() || GetIsOne()) return Self();
    if (!Fq.TestBit(0)) throw ENotImplementedCryptoException("Even Value of Q");

    if (Fq.TestBit(1)) {
        // q = 3 (mod 4): x^((q + 1) / 4).
        const TBigInteger e = Fq.ShiftRight(2).Add(TBigInteger::One());
        return CheckSqrt(Make(Fx.ModPow(e, Fq)));
    }

    if (Fq.TestBit(2)) {
        // q = 5 (mod 8): Atkin's method.
        const TBigInteger t1 = Fx.ModPow(Fq.ShiftRight(3), Fq);
        const TBigInteger t2 = ModMult(t1, Fx);
        const TBigInteger t3 = ModMult(t2, t1);
        if (t3.Equals(TBigInteger::One())) return CheckSqrt(Make(t2));
        const TBigInteger t4 = TBigInteger::Two().ModPow(Fq.ShiftRight(2), Fq);
        const TBigInteger y = ModMult(t2, t4);
        return CheckSqrt(Make(y));
    }

    // q = 1 (mod 8): Lucas sequences.
    const TBigInteger legendreExponent = Fq.ShiftRight(1);
    if (!Fx.ModPow(legendreExponent, Fq).Equals(TBigInteger::One())) return nullptr;

    const TBigInteger X = Fx;
    const TBigInteger fourX = ModDouble(ModDouble(X));
    const TBigInteger k = legendreExponent.Add(TBigInteger::One());
    const TBigInteger qMinusOne = Fq.Subtract(TBigInteger::One());
    const int32_t qBits = Fq.GetBitLength();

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
        if (!U.Equals(TBigInteger::One()) && !U.Equals(qMinusOne)) return nullptr;
    }
}

bool TFpFieldElement::Equals(const IECFieldElementPtr& other) const {
    if (other.get() == this) return true;
    if (!other) return false;
    if (const auto* fp = dynamic_cast<const TFpFieldElement*>(other.get()))
        return Fq.Equals(fp->Fq) && Fx.Equals(fp->Fx);
    return TECFieldElement::Equals(other);
}

int32_t TFpFieldElement::GetHashCode() const { return Fq.GetHashCode() ^ Fx.GetHashCode(); }
