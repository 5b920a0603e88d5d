/*
 * Implements secp256k1 point arithmetic and the comb lookup table on the 8-word field. Each group
 * operation loads the coordinate words into 64-bit limbs, runs the Jacobian formulas in Double or
 * AddPoints into a TJac scratch record, and only then wraps the three result coordinates in new
 * field elements and a point allocated through the per-thread block cache. Add, Twice and
 * TwicePlus test infinity, identical operands and Z = 1 first, and map the Double and Infinity
 * outcomes of AddPoints to the matching point. The table holds affine X and Y as eight limbs per
 * entry; Lookup selects with masks, LookupVar indexes directly.
 */
#include "crypto/ec/secp256k1/SecP256K1Curve.h"

#include <cstring>
#include <mutex>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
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

// Wraps eight value words in a new field element; the group operations use it only for their
// result coordinates.
inline IECFieldElementPtr Elem(const uint32_t* w) { return TElem::Create(w); }

// An empty Z array raises instead of being indexed out of bounds.
const uint32_t* FirstZ(const TECFieldElementArray& zs) {
    if (zs.empty()) throw EInvalidCastCryptoException("Invalid class typecast");
    return Words(zs[0]);
}

// A Jacobian point as words.
struct TJac {
    // Scratch result of Double and AddPoints; both always set zIsOne to false, so a result never
    // takes the Z = 1 shortcuts.
    uint32_t x[8], y[8], z[8];
    bool zIsOne;
};

// Doubling for a = 0 (Y1 must not be zero). The formulas run on 64-bit limbs; only the
// inputs and outputs are words.
void Double(const uint32_t* X1w, const uint32_t* Y1w, const uint32_t* Z1w, bool z1IsOne, TJac& r) {
    using namespace secp256k1_detail;
    u64 X1[4], Y1[4], Z1[4], Y1Squared[4], T[4], M[4], S[4], t1[4], X3[4], Y3[4], Z3[4];
    Load(X1w, X1);
    Load(Y1w, Y1);
    Load(Z1w, Z1);
    // With a = 0: T = Y1^4, M = 3·X1^2, S = 4·X1·Y1^2 and t1 = 8·Y1^4.
    SqrL(Y1, Y1Squared);
    SqrL(Y1Squared, T);
    SqrL(X1, M);
    MulSmallL(M, 3, M);
    MulL(Y1Squared, X1, S);
    MulSmallL(S, 4, S);
    MulSmallL(T, 8, t1);
    SqrL(M, X3);  // X3 = M^2 - 2S
    SubL(X3, S, X3);
    SubL(X3, S, X3);
    SubL(S, X3, Y3);  // Y3 = (S - X3)*M - 8T
    MulL(Y3, M, Y3);
    SubL(Y3, t1, Y3);
    AddL(Y1, Y1, Z3);  // Z3 = 2*Y1*Z1
    // When Z1 is one, Z3 = 2·Y1 and one multiplication is saved.
    if (!z1IsOne) MulL(Z3, Z1, Z3);
    Store(X3, r.x);
    Store(Y3, r.y);
    Store(Z3, r.z);
    r.zIsOne = false;
}

enum class TAddResult { Sum, Double, Infinity };

// Jacobian addition with Z = 1 shortcuts. The result is (X, -Y, -Z) of the textbook sum,
// which is the same point. When the operands are equal it asks for a doubling; when they
// are opposite the result is infinity.
TAddResult AddPoints(const uint32_t* X1w, const uint32_t* Y1w, const uint32_t* Z1w, bool z1IsOne, const uint32_t* X2w,
                     const uint32_t* Y2w, const uint32_t* Z2w, bool z2IsOne, TJac& r) {
    using namespace secp256k1_detail;
    u64 X1[4], Y1[4], Z1[4], X2[4], Y2[4], Z2[4];
    u64 U1[4], U2[4], S1[4], S2[4], H[4], R[4], HSquared[4], G[4], V[4], X3[4], Y3[4], Z3[4];
    u64 tt1[8];
    Load(X1w, X1);
    Load(Y1w, Y1);
    Load(Z1w, Z1);
    Load(X2w, X2);
    Load(Y2w, Y2);
    Load(Z2w, Z2);
    const u64* u2 = X2;
    const u64* s2 = Y2;
    // U2 = X2·Z1^2 and S2 = Y2·Z1^3; when Z1 is one, the raw X2 and Y2 are used through the
    // pointers without copying.
    if (!z1IsOne) {
        SqrL(Z1, S2);
        MulL(S2, X2, U2);
        MulL(S2, Z1, S2);
        MulL(S2, Y2, S2);
        u2 = U2;
        s2 = S2;
    }
    const u64* u1 = X1;
    const u64* s1 = Y1;
    // Symmetrically U1 = X1·Z2^2 and S1 = Y1·Z2^3, skipped when Z2 is one.
    if (!z2IsOne) {
        SqrL(Z2, S1);
        MulL(S1, X1, U1);
        MulL(S1, Z2, S1);
        MulL(S1, Y1, S1);
        u1 = U1;
        s1 = S1;
    }
    // H and R are the negatives of the textbook U2 - U1 and S2 - S1. H = 0 means equal affine x;
    // then R = 0 means the same point and R != 0 the opposite point.
    SubL(u1, u2, H);
    SubL(s1, s2, R);
    if (IsZeroL(H)) return IsZeroL(R) ? TAddResult::Double : TAddResult::Infinity;

    // HSquared = H^2, G = H^3 and V = U1·H^2.
    SqrL(H, HSquared);
    MulL(HSquared, H, G);
    MulL(HSquared, u1, V);
    // With H = U1 - U2, -G is the cube of the textbook H; S1 times it stays unreduced so
    // that Y3 needs only one reduction.
    NegL(G, G);
    MulWide(s1, G, tt1);
    // G becomes -H^3 + 2V, so X3 = R^2 - G matches the textbook X3, since R^2 and H^2 do not
    // change sign.
    AddL(G, V, G);
    AddL(G, V, G);
    SqrL(R, X3);  // X3 = R^2 - G
    SubL(X3, G, X3);
    SubL(V, X3, Y3);  // Y3 = (V - X3)*R + S1*G
    // Adds (V - X3)·R into the unreduced S1·(-H^3) before the one reduction; the signs make Y3 the
    // negative of the textbook Y3.
    MulAddWideL(Y3, R, tt1);
    ReduceWide(tt1, Y3);
    // 32 bytes are the four limbs of H; the sign of H makes Z3 the negative of the textbook Z3.
    std::memcpy(Z3, H, 32);  // Z3 = H*Z1*Z2
    if (!z1IsOne) MulL(Z3, Z1, Z3);
    if (!z2IsOne) MulL(Z3, Z2, Z3);
    Store(X3, r.x);
    Store(Y3, r.y);
    Store(Z3, r.z);
    r.zIsOne = false;
    return TAddResult::Sum;
}

}  // namespace

// ---- curve ---------------------------------------------------------------------------

const TBigInteger& TSecP256K1Curve::P() { return TElem::Q(); }

// Built once on first call; function-local static initialisation is thread-safe.
const TBigInteger& TSecP256K1Curve::N() {
    static const TBigInteger n =
        TBigInteger::Create("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141", 16).Completed();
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

// The curve keeps only a weak reference, so it does not own its infinity point; a new one is made
// after every holder has released the last one. The lock lets concurrent callers share one object.
IECPointPtr TSecP256K1Curve::GetInfinity() const {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    IECPointPtr p = Fm_infinity.lock();
    if (!p) {
        // Null x and y mark the point at infinity.
        p = std::allocate_shared<TSecP256K1Point>(TPointAllocator(), Self(), nullptr, nullptr, false);
        Fm_infinity = p;
    }
    return p;
}

// A new default instance; configuration added to this object, such as an endomorphism, is not
// carried over.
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
    // Entry i occupies limbs 8i..8i+3 for X and 8i+4..8i+7 for Y; each 32-byte copy moves eight
    // words into four limbs.
    std::vector<uint64_t> table(static_cast<size_t>(len) * 8);
    for (int32_t i = 0; i < len; ++i) {
        const IECPointPtr& p = points[static_cast<size_t>(off + i)];
        if (!p || p->GetIsInfinity()) throw EArgumentCryptoException("Entries must be finite points, \"points\"");
        p->CheckNormalized();
        std::memcpy(&table[static_cast<size_t>(i) * 8], Words(p->RawXCoord()), 32);
        std::memcpy(&table[static_cast<size_t>(i) * 8 + 4], Words(p->RawYCoord()), 32);
    }
    // The table holds the curve through a shared pointer, so the curve outlives every table made
    // from it.
    auto self = std::static_pointer_cast<const TSecP256K1Curve>(shared_from_this());
    return std::make_shared<TSecP256K1LookupTable>(self, std::move(table), len);
}

bool TSecP256K1Curve::SupportsCoordinateSystem(int32_t coord) const { return coord == COORD_JACOBIAN; }

TBigInteger TSecP256K1Curve::GetQ() const { return Fq; }

// ---- lookup table --------------------------------------------------------------------

TSecP256K1Curve::TSecP256K1LookupTable::TSecP256K1LookupTable(const std::shared_ptr<const TSecP256K1Curve>& outer,
                                                              std::vector<uint64_t> table, int32_t size)
    : Fm_outer(outer), Fm_table(std::move(table)), Fm_size(size) {
    // Lookup reads size entries of eight limbs: a shorter array would be read past its end.
    if (!Fm_outer || size < 0 || Fm_table.size() != static_cast<size_t>(size) * 8)
        throw EArgumentCryptoException("Table Does Not Match its Size, \"size\"");
}

void TSecP256K1Curve::TSecP256K1LookupTable::CheckIndex(int32_t index) const {
    if (index < 0 || index >= Fm_size) throw EArgumentOutOfRangeCryptoException("Lookup Index out of Range, \"index\"");
}

namespace {

// Masked selection of entry index from size entries of eight 64-bit limbs into xy. Every
// entry is read; neither the branches nor the memory accesses depend on index.
void SelectPortable(const uint64_t* t, int32_t size, int32_t index, uint64_t* xy) {
#if defined(__SSE2__)
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
    // Example: with index 2, entry 2 gives (0 - 1) >> 31 = all ones and entry 3 gives (1 - 1) >>
    // 31 = 0, so only entry 2 survives the AND and the XOR leaves exactly it.
    for (int32_t i = 0; i < size; ++i) {
        // All ones for i == index, zero otherwise, without a branch.
        const __m128i mask = _mm_set1_epi32(((i ^ index) - 1) >> 31);
        // Unaligned loads, as the vector's storage is not required to be 16-byte aligned.
        const __m128i* e = reinterpret_cast<const __m128i*>(t + static_cast<size_t>(i) * 8);
        a0 = _mm_xor_si128(a0, _mm_and_si128(_mm_loadu_si128(e + 0), mask));
        a1 = _mm_xor_si128(a1, _mm_and_si128(_mm_loadu_si128(e + 1), mask));
        a2 = _mm_xor_si128(a2, _mm_and_si128(_mm_loadu_si128(e + 2), mask));
        a3 = _mm_xor_si128(a3, _mm_and_si128(_mm_loadu_si128(e + 3), mask));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xy + 0), a0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xy + 2), a1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xy + 4), a2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xy + 6), a3);
#else
    // Starts from zero so that the XOR of masked entries equals the selected entry.
    for (int j = 0; j < 8; ++j) xy[j] = 0;
    for (int32_t i = 0; i < size; ++i) {
        // All ones for i == index, zero otherwise, without a branch.
        const uint64_t mask = static_cast<uint64_t>(static_cast<int64_t>(((i ^ index) - 1) >> 31));
        const uint64_t* e = t + static_cast<size_t>(i) * 8;
        for (int j = 0; j < 8; ++j) xy[j] ^= e[j] & mask;
    }
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same selection with 256-bit registers (half the instructions).
__attribute__((target("avx2"))) void SelectAvx2(const uint64_t* t, int32_t size, int32_t index, uint64_t* xy) {
    // An entry of eight limbs fills exactly two 256-bit registers.
    __m256i a0 = _mm256_setzero_si256(), a1 = a0;
    for (int32_t i = 0; i < size; ++i) {
        const __m256i mask = _mm256_set1_epi32(((i ^ index) - 1) >> 31);
        const __m256i* e = reinterpret_cast<const __m256i*>(t + static_cast<size_t>(i) * 8);
        a0 = _mm256_xor_si256(a0, _mm256_and_si256(_mm256_loadu_si256(e + 0), mask));
        a1 = _mm256_xor_si256(a1, _mm256_and_si256(_mm256_loadu_si256(e + 1), mask));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xy + 0), a0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xy + 4), a1);
}

// The processor is queried once; later calls read the cached flag.
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

void TSecP256K1Curve::TSecP256K1LookupTable::SelectEntry(const uint64_t* table, int32_t size, int32_t index,
                                                         uint64_t* xy, bool wide) {
#if defined(__x86_64__) && defined(__GNUC__)
    // AVX2 is used only when wide is set, the build is x86-64 with a GCC-compatible compiler and
    // the processor reports AVX2; otherwise the portable path runs.
    if (wide && HasAvx2()) {
        SelectAvx2(table, size, index, xy);
        return;
    }
#else
    (void)wide;
#endif
    SelectPortable(table, size, index, xy);
}

IECPointPtr TSecP256K1Curve::TSecP256K1LookupTable::Lookup(int32_t index) const {
    // The index is checked before selection, since a masked pass over an out-of-range index would
    // return all zeros as a point.
    CheckIndex(index);
    uint64_t xy[8];
    SelectEntry(Fm_table.data(), Fm_size, index, xy, true);
    uint32_t xw[8], yw[8];
    // Limbs and words share one memory layout, so the limbs copy straight into words.
    std::memcpy(xw, xy, 32);
    std::memcpy(yw, xy + 4, 32);
    return CreatePoint(xw, yw);
}

IECPointPtr TSecP256K1Curve::TSecP256K1LookupTable::LookupVar(int32_t index) const {
    CheckIndex(index);
    // Reads only the chosen entry, so timing and memory access depend on index; for public indices
    // only.
    const uint64_t* e = Fm_table.data() + static_cast<size_t>(index) * 8;
    uint32_t xw[8], yw[8];
    std::memcpy(xw, e, 32);
    std::memcpy(yw, e + 4, 32);
    return CreatePoint(xw, yw);
}

IECPointPtr TSecP256K1Curve::TSecP256K1LookupTable::CreatePoint(const uint32_t* x, const uint32_t* y) const {
    // Z is the curve's shared One, so table points take the Z = 1 shortcuts in AddPoints.
    return Fm_outer->CreateRawPoint(Elem(x), Elem(y), TECFieldElementArray{Fm_outer->One()}, false);
}

// ---- point ---------------------------------------------------------------------------

TSecP256K1Point::TSecP256K1Point(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y)
    : TSecP256K1Point(curve, x, y, false) {}

TSecP256K1Point::TSecP256K1Point(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                                 bool withCompression)
    : TAbstractFpPoint(curve, x, y, withCompression) {
    // Both null is allowed and gives infinity; only the mixed case is rejected.
    if ((x == nullptr) != (y == nullptr)) throw EArgumentCryptoException("Exactly One of the Field Elements is Nil");
}

TSecP256K1Point::TSecP256K1Point(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                                 const TECFieldElementArray& zs, bool withCompression)
    : TAbstractFpPoint(curve, x, y, zs, withCompression) {}

IECPointPtr TSecP256K1Point::Detach() const {
    // The copy has no curve and only the affine coordinates, so normalisation runs here.
    return std::allocate_shared<TSecP256K1Point>(TPointAllocator(), nullptr, GetAffineXCoord(), GetAffineYCoord());
}

namespace {

IECPointPtr MakePoint(const IECCurvePtr& curve, const TJac& r, bool withCompression) {
    return std::allocate_shared<TSecP256K1Point>(TPointAllocator(), curve, Elem(r.x), Elem(r.y),
                                                 TECFieldElementArray{Elem(r.z)}, withCompression);
}

}  // namespace

IECPointPtr TSecP256K1Point::Add(const IECPointPtr& b) const {
    if (GetIsInfinity()) return b;
    if (b->GetIsInfinity()) return Self();
    // The same object goes straight to Twice rather than through the H = R = 0 test.
    if (b.get() == this) return Twice();
    const IECCurvePtr& curve = RequireCurve();

    const uint32_t* X1 = Words(Fm_x);
    const uint32_t* Y1 = Words(Fm_y);
    const uint32_t* Z1 = FirstZ(Fm_zs);
    // Local copies of b's coordinate pointers keep the elements, and so the words read from them,
    // alive during the addition.
    const IECFieldElementPtr bx = b->RawXCoord();
    const IECFieldElementPtr by = b->RawYCoord();
    const uint32_t* X2 = Words(bx);
    const uint32_t* Y2 = Words(by);
    const uint32_t* Z2 = FirstZ(b->RawZCoords());

    TJac r;
    switch (AddPoints(X1, Y1, Z1, F::IsOne(Z1), X2, Y2, Z2, F::IsOne(Z2), r)) {
        case TAddResult::Double: return Twice();
        case TAddResult::Infinity: return curve->GetInfinity();
        case TAddResult::Sum: break;
    }
    return MakePoint(curve, r, Fm_withCompression);
}

IECPointPtr TSecP256K1Point::Twice() const {
    if (GetIsInfinity()) return Self();
    const IECCurvePtr& curve = RequireCurve();
    const uint32_t* Y1 = Words(Fm_y);
    // Double requires Y1 non-zero; Y = 0 means 2P is infinity.
    if (F::IsZero(Y1)) return curve->GetInfinity();
    const uint32_t* Z1 = FirstZ(Fm_zs);
    TJac r;
    Double(Words(Fm_x), Y1, Z1, F::IsOne(Z1), r);
    return MakePoint(curve, r, Fm_withCompression);
}

// Computes 2P + b with 2P kept as words in a TJac, so no intermediate point is allocated.
IECPointPtr TSecP256K1Point::TwicePlus(const IECPointPtr& b) const {
    if (b.get() == this) return ThreeTimes();
    if (GetIsInfinity()) return b;
    if (b->GetIsInfinity()) return Twice();
    const IECCurvePtr& curve = RequireCurve();
    const uint32_t* Y1 = Words(Fm_y);
    // Y1 = 0 makes 2P infinity, so 2P + b is b.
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
            // Since d equals b, doubling d gives 2b without loading b's coordinates.
            Double(d.x, d.y, d.z, false, t);
            return MakePoint(curve, t, Fm_withCompression);
        }
        case TAddResult::Infinity: return curve->GetInfinity();
        case TAddResult::Sum: break;
    }
    return MakePoint(curve, r, Fm_withCompression);
}

IECPointPtr TSecP256K1Point::ThreeTimes() const {
    if (GetIsInfinity()) return Self();
    // Y = 0 makes 2P infinity, so 3P equals P.
    if (F::IsZero(Words(Fm_y))) return Self();
    return Twice()->Add(Self());
}

IECPointPtr TSecP256K1Point::Negate() const {
    if (GetIsInfinity()) return Self();
    uint32_t ny[8];
    // Only Y changes: (X, -Y, Z) is the negation in Jacobian coordinates, so X and the Z array are
    // shared with the original.
    F::FieldNegate(Words(Fm_y), ny);
    return std::allocate_shared<TSecP256K1Point>(TPointAllocator(), Fm_curve, Fm_x, Elem(ny), Fm_zs,
                                                 Fm_withCompression);
}
