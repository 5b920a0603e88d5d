#include "crypto/ec/secp256k1/SecP256K1Curve.h"

#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "crypto/ec/secp256k1/BlockCache.h"
#include "crypto/ec/secp256k1/SecP256K1Field.h"
#include "crypto/hash/CryptoExceptions.h"

namespace {

using F = TSecP256K1Field;
using TPointAllocator = secp256k1_detail::TCachedAllocator<TSecP256K1Point>;
using TElem = TSecP256K1FieldElement;

// The value words of a coordinate (raises EInvalidCastCryptoException for an element of
// another field).
inline const uint32_t* Words(const IECFieldElementPtr& e) { return TElem::Cast(e).GetX(); }

inline IECFieldElementPtr Elem(const uint32_t* w) { return TElem::Create(w); }

const uint32_t* FirstZ(const TECFieldElementArray& zs) {
    if (zs.empty()) throw EInvalidCastCryptoException("Invalid class typecast");
    return Words(zs[0]);
}

// A Jacobian point as words.
struct TJac {
    uint32_t x[8], y[8], z[8];
    bool zIsOne;
};

// Doubling for a = 0 (Y1 must not be zero).
void Double(const uint32_t* X1, const uint32_t* Y1, const uint32_t* Z1, bool z1IsOne, TJac& r) {
    uint32_t Y1Squared[8], T[8], M[8], S[8], t1[8];
    F::FieldSquare(Y1, Y1Squared);
    F::FieldSquare(Y1Squared, T);
    F::FieldSquare(X1, M);
    F::FieldMultiplySmall(M, 3, M);
    F::FieldMultiply(Y1Squared, X1, S);
    F::FieldMultiplySmall(S, 4, S);
    F::FieldMultiplySmall(T, 8, t1);
    F::FieldSquare(M, r.x);
    F::FieldSubtract(r.x, S, r.x);
    F::FieldSubtract(r.x, S, r.x);
    F::FieldSubtract(S, r.x, r.y);
    F::FieldMultiply(r.y, M, r.y);
    F::FieldSubtract(r.y, t1, r.y);
    F::FieldDouble(Y1, r.z);
    if (!z1IsOne) F::FieldMultiply(r.z, Z1, r.z);
    r.zIsOne = false;
}

enum class TAddResult { Sum, Double, Infinity };

// Jacobian addition with Z = 1 shortcuts. The result is (X, -Y, -Z) of the textbook sum,
// which is the same point. When the operands are equal it asks for a doubling; when they
// are opposite the result is infinity.
TAddResult AddPoints(const uint32_t* X1, const uint32_t* Y1, const uint32_t* Z1, bool z1IsOne,
                     const uint32_t* X2, const uint32_t* Y2, const uint32_t* Z2, bool z2IsOne, TJac& r) {
    uint32_t U1[8], U2[8], S1[8], S2[8], H[8], R[8], HSquared[8], G[8], V[8];
    uint32_t tt1[16];
    const uint32_t* u2 = X2;
    const uint32_t* s2 = Y2;
    if (!z1IsOne) {
        F::FieldSquare(Z1, S2);
        F::FieldMultiply(S2, X2, U2);
        F::FieldMultiply(S2, Z1, S2);
        F::FieldMultiply(S2, Y2, S2);
        u2 = U2;
        s2 = S2;
    }
    const uint32_t* u1 = X1;
    const uint32_t* s1 = Y1;
    if (!z2IsOne) {
        F::FieldSquare(Z2, S1);
        F::FieldMultiply(S1, X1, U1);
        F::FieldMultiply(S1, Z2, S1);
        F::FieldMultiply(S1, Y1, S1);
        u1 = U1;
        s1 = S1;
    }
    F::FieldSubtract(u1, u2, H);
    F::FieldSubtract(s1, s2, R);
    if (F::IsZero(H)) return F::IsZero(R) ? TAddResult::Double : TAddResult::Infinity;

    F::FieldSquare(H, HSquared);
    F::FieldMultiply(HSquared, H, G);
    F::FieldMultiply(HSquared, u1, V);
    // With H = U1 - U2, -G is the cube of the textbook H; keep S1 times it unreduced so
    // that Y3 needs only one reduction.
    F::FieldNegate(G, G);
    F::FieldMultiplyWide(s1, G, tt1);
    F::FieldAdd(G, V, G);
    F::FieldAdd(G, V, G);
    F::FieldSquare(R, r.x);
    F::FieldSubtract(r.x, G, r.x);
    F::FieldSubtract(V, r.x, r.y);
    F::FieldMultiplyAddWide(r.y, R, tt1);
    F::FieldReduceWide(tt1, r.y);
    std::memcpy(r.z, H, 32);
    if (!z1IsOne) F::FieldMultiply(r.z, Z1, r.z);
    if (!z2IsOne) F::FieldMultiply(r.z, Z2, r.z);
    r.zIsOne = false;
    return TAddResult::Sum;
}

}  // namespace

// ---- curve ---------------------------------------------------------------------------

const TBigInteger& TSecP256K1Curve::P() { return TElem::Q(); }

const TBigInteger& TSecP256K1Curve::N() {
    static const TBigInteger n =
        TBigInteger::Create("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141", 16);
    return n;
}

TSecP256K1Curve::TSecP256K1Curve() : TAbstractFpCurve(P()), Fq(P()) {
    Fm_one = TElem::Create(TBigInteger::One());
    Fm_a = TElem::Create(TBigInteger::Zero());
    Fm_b = TElem::Create(TBigInteger::ValueOf(7));
    Fm_order = N();
    Fm_cofactor = TBigInteger::One();
    Fm_coord = COORD_JACOBIAN;
}

std::shared_ptr<TSecP256K1Curve> TSecP256K1Curve::Create() { return std::make_shared<TSecP256K1Curve>(); }

int32_t TSecP256K1Curve::GetFieldSize() const { return 256; }

IECPointPtr TSecP256K1Curve::GetInfinity() const {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    IECPointPtr p = Fm_infinity.lock();
    if (!p) {
        p = std::allocate_shared<TSecP256K1Point>(TPointAllocator(), Self(), nullptr, nullptr, false);
        Fm_infinity = p;
    }
    return p;
}

IECCurvePtr TSecP256K1Curve::CloneCurve() const { return std::make_shared<TSecP256K1Curve>(); }

IECPointPtr TSecP256K1Curve::CreateRawPoint(const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                                            bool withCompression) const {
    return std::allocate_shared<TSecP256K1Point>(TPointAllocator(), Self(), x, y, withCompression);
}

IECPointPtr TSecP256K1Curve::CreateRawPoint(const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                                            const TECFieldElementArray& zs, bool withCompression) const {
    return std::allocate_shared<TSecP256K1Point>(TPointAllocator(), Self(), x, y, zs, withCompression);
}

IECFieldElementPtr TSecP256K1Curve::FromBigInteger(const TBigInteger& x) const { return TElem::Create(x); }

IECLookupTablePtr TSecP256K1Curve::CreateCacheSafeLookupTable(const TECPointArray& points, int32_t off,
                                                              int32_t len) const {
    // The range and the entries' curve are checked so that a bad range cannot read past
    // the array and a foreign, infinite or projective point cannot become a wrong entry.
    CheckPoints(points, off, len);
    std::vector<uint64_t> table(static_cast<size_t>(len) * 8);
    for (int32_t i = 0; i < len; ++i) {
        const IECPointPtr& p = points[static_cast<size_t>(off + i)];
        if (!p || p->GetIsInfinity()) throw EArgumentCryptoException("Entries must be finite points, \"points\"");
        p->CheckNormalized();
        std::memcpy(&table[static_cast<size_t>(i) * 8], Words(p->RawXCoord()), 32);
        std::memcpy(&table[static_cast<size_t>(i) * 8 + 4], Words(p->RawYCoord()), 32);
    }
    auto self = std::static_pointer_cast<const TSecP256K1Curve>(shared_from_this());
    return std::make_shared<TSecP256K1LookupTable>(self, std::move(table), len);
}

bool TSecP256K1Curve::SupportsCoordinateSystem(int32_t coord) const { return coord == COORD_JACOBIAN; }

TBigInteger TSecP256K1Curve::GetQ() const { return Fq; }

// ---- lookup table --------------------------------------------------------------------

TSecP256K1Curve::TSecP256K1LookupTable::TSecP256K1LookupTable(const std::shared_ptr<const TSecP256K1Curve>& outer,
                                                              std::vector<uint64_t> table, int32_t size)
    : Fm_outer(outer), Fm_table(std::move(table)), Fm_size(size) {}

void TSecP256K1Curve::TSecP256K1LookupTable::CheckIndex(int32_t index) const {
    if (index < 0 || index >= Fm_size) throw EArgumentOutOfRangeCryptoException("Lookup Index out of Range, \"index\"");
}

IECPointPtr TSecP256K1Curve::TSecP256K1LookupTable::Lookup(int32_t index) const {
    CheckIndex(index);
    alignas(16) uint64_t xy[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const uint64_t* t = Fm_table.data();
#if defined(__SSE2__)
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
    for (int32_t i = 0; i < Fm_size; ++i) {
        // All ones for i == index, zero otherwise, without a branch.
        const __m128i mask = _mm_set1_epi32(((i ^ index) - 1) >> 31);
        const __m128i* e = reinterpret_cast<const __m128i*>(t + static_cast<size_t>(i) * 8);
        a0 = _mm_xor_si128(a0, _mm_and_si128(_mm_loadu_si128(e + 0), mask));
        a1 = _mm_xor_si128(a1, _mm_and_si128(_mm_loadu_si128(e + 1), mask));
        a2 = _mm_xor_si128(a2, _mm_and_si128(_mm_loadu_si128(e + 2), mask));
        a3 = _mm_xor_si128(a3, _mm_and_si128(_mm_loadu_si128(e + 3), mask));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(xy + 0), a0);
    _mm_store_si128(reinterpret_cast<__m128i*>(xy + 2), a1);
    _mm_store_si128(reinterpret_cast<__m128i*>(xy + 4), a2);
    _mm_store_si128(reinterpret_cast<__m128i*>(xy + 6), a3);
#else
    for (int32_t i = 0; i < Fm_size; ++i) {
        // All ones for i == index, zero otherwise, without a branch.
        const uint64_t mask = static_cast<uint64_t>(static_cast<int64_t>(((i ^ index) - 1) >> 31));
        const uint64_t* e = t + static_cast<size_t>(i) * 8;
        for (int j = 0; j < 8; ++j) xy[j] ^= e[j] & mask;
    }
#endif
    uint32_t xw[8], yw[8];
    std::memcpy(xw, xy, 32);
    std::memcpy(yw, xy + 4, 32);
    return CreatePoint(xw, yw);
}

IECPointPtr TSecP256K1Curve::TSecP256K1LookupTable::LookupVar(int32_t index) const {
    CheckIndex(index);
    const uint64_t* e = Fm_table.data() + static_cast<size_t>(index) * 8;
    uint32_t xw[8], yw[8];
    std::memcpy(xw, e, 32);
    std::memcpy(yw, e + 4, 32);
    return CreatePoint(xw, yw);
}

IECPointPtr TSecP256K1Curve::TSecP256K1LookupTable::CreatePoint(const uint32_t* x, const uint32_t* y) const {
    return Fm_outer->CreateRawPoint(Elem(x), Elem(y), TECFieldElementArray{Fm_outer->One()}, false);
}

// ---- point ---------------------------------------------------------------------------

TSecP256K1Point::TSecP256K1Point(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y)
    : TSecP256K1Point(curve, x, y, false) {}

TSecP256K1Point::TSecP256K1Point(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                                 bool withCompression)
    : TAbstractFpPoint(curve, x, y, withCompression) {
    if ((x == nullptr) != (y == nullptr))
        throw EArgumentCryptoException("Exactly One of the Field Elements is Nil");
}

TSecP256K1Point::TSecP256K1Point(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                                 const TECFieldElementArray& zs, bool withCompression)
    : TAbstractFpPoint(curve, x, y, zs, withCompression) {}

IECPointPtr TSecP256K1Point::Detach() const {
    return std::allocate_shared<TSecP256K1Point>(TPointAllocator(), nullptr, GetAffineXCoord(), GetAffineYCoord());
}

namespace {

IECPointPtr MakePoint(const IECCurvePtr& curve, const TJac& r, bool withCompression) {
    return std::allocate_shared<TSecP256K1Point>(TPointAllocator(), curve, Elem(r.x), Elem(r.y), TECFieldElementArray{Elem(r.z)},
                                             withCompression);
}

}  // namespace

IECPointPtr TSecP256K1Point::Add(const IECPointPtr& b) const {
    if (GetIsInfinity()) return b;
    if (b->GetIsInfinity()) return Self();
    if (b.get() == this) return Twice();
    const IECCurvePtr& curve = RequireCurve();

    const uint32_t* X1 = Words(Fm_x);
    const uint32_t* Y1 = Words(Fm_y);
    const uint32_t* Z1 = FirstZ(Fm_zs);
    const IECFieldElementPtr bx = b->RawXCoord();
    const IECFieldElementPtr by = b->RawYCoord();
    const uint32_t* X2 = Words(bx);
    const uint32_t* Y2 = Words(by);
    const uint32_t* Z2 = FirstZ(b->RawZCoords());

    TJac r;
    switch (AddPoints(X1, Y1, Z1, F::IsOne(Z1), X2, Y2, Z2, F::IsOne(Z2), r)) {
        case TAddResult::Double:
            return Twice();
        case TAddResult::Infinity:
            return curve->GetInfinity();
        case TAddResult::Sum:
            break;
    }
    return MakePoint(curve, r, Fm_withCompression);
}

IECPointPtr TSecP256K1Point::Twice() const {
    if (GetIsInfinity()) return Self();
    const IECCurvePtr& curve = RequireCurve();
    const uint32_t* Y1 = Words(Fm_y);
    if (F::IsZero(Y1)) return curve->GetInfinity();
    const uint32_t* Z1 = FirstZ(Fm_zs);
    TJac r;
    Double(Words(Fm_x), Y1, Z1, F::IsOne(Z1), r);
    return MakePoint(curve, r, Fm_withCompression);
}

IECPointPtr TSecP256K1Point::TwicePlus(const IECPointPtr& b) const {
    if (b.get() == this) return ThreeTimes();
    if (GetIsInfinity()) return b;
    if (b->GetIsInfinity()) return Twice();
    const IECCurvePtr& curve = RequireCurve();
    const uint32_t* Y1 = Words(Fm_y);
    if (F::IsZero(Y1)) return b;

    // 2P stays in words; only the final sum becomes a point (the comb's inner step).
    const uint32_t* Z1 = FirstZ(Fm_zs);
    TJac d;
    Double(Words(Fm_x), Y1, Z1, F::IsOne(Z1), d);

    const IECFieldElementPtr bx = b->RawXCoord();
    const IECFieldElementPtr by = b->RawYCoord();
    const uint32_t* Z2 = FirstZ(b->RawZCoords());
    TJac r;
    switch (AddPoints(d.x, d.y, d.z, false, Words(bx), Words(by), Z2, F::IsOne(Z2), r)) {
        case TAddResult::Double: {
            // 2P = b: the result is 2b.
            TJac t;
            Double(d.x, d.y, d.z, false, t);
            return MakePoint(curve, t, Fm_withCompression);
        }
        case TAddResult::Infinity:
            return curve->GetInfinity();
        case TAddResult::Sum:
            break;
    }
    return MakePoint(curve, r, Fm_withCompression);
}

IECPointPtr TSecP256K1Point::ThreeTimes() const {
    if (GetIsInfinity()) return Self();
    if (F::IsZero(Words(Fm_y))) return Self();
    return Twice()->Add(Self());
}

IECPointPtr TSecP256K1Point::Negate() const {
    if (GetIsInfinity()) return Self();
    uint32_t ny[8];
    F::FieldNegate(Words(Fm_y), ny);
    return std::allocate_shared<TSecP256K1Point>(TPointAllocator(), Fm_curve, Fm_x, Elem(ny), Fm_zs, Fm_withCompression);
}
