/*
 * Computes elliptic-curve scalar products and their sums: k·P + l·Q and Σ k_i·P_i through
 * interleaved window NAFs, fixed-point combs for promoted points, and GLV splitting when the curve
 * carries such an endomorphism. Each scalar's sign is split off and honoured by swapping a point's
 * table of odd multiples with its negation. The magnitudes are then recoded, and one shared loop
 * doubles once per digit position while adding the looked-up multiples. WNAF records come from
 * TWNafUtilities and are cleared right after their evaluation. The file also holds curve and field
 * type tests, point import, a batch inversion and a plain double-and-add reference.
 */
#include "crypto/ec/multiplier/ECAlgorithms.h"

#include <algorithm>
#include <cstdlib>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/endo/ECEndomorphism.h"
#include "crypto/ec/field/ECFieldElement.h"
#include "crypto/ec/field/FiniteFields.h"
#include "crypto/ec/multiplier/EndoUtilities.h"
#include "crypto/ec/multiplier/FixedPointUtilities.h"
#include "crypto/ec/multiplier/Multipliers.h"
#include "crypto/ec/multiplier/PointCurve.h"
#include "crypto/ec/multiplier/WNafUtilities.h"
#include "crypto/ec/nat/Nat.h"
#include "crypto/hash/CryptoExceptions.h"

namespace {

using TWNafDigits = std::vector<int8_t>;

// The WNAF records keep their odd multiples only for the product that built them, except
// the records of promoted points (configured base points such as G, or points used
// repeatedly): those keep their tables, so verification does not rebuild G's 64 odd
// multiples every time, and a shared base point's record is never written after it is
// stored.
void ClearPreComp(const std::shared_ptr<IWNafPreCompInfo>& info) {
    if (info->IsPromoted()) return;
    info->SetPreComp({});
    info->SetPreCompNeg({});
}

// Interleaved left-to-right evaluation of two window NAFs.
IECPointPtr ImplShamirsTrickWNafTables(const TECPointArray& preCompP, const TECPointArray& preCompNegP,
                                       const TWNafDigits& wnafP, const TECPointArray& preCompQ,
                                       const TECPointArray& preCompNegQ, const TWNafDigits& wnafQ) {
    // Shorter digit strings read as zero above their end, so the loop runs over the positions of
    // the longer one.
    const size_t len = std::max(wnafP.size(), wnafQ.size());
    // preCompP must hold at least one point; its first entry only supplies the curve.
    IECCurvePtr curve = preCompP[0]->GetCurve();
    IECPointPtr infinity = curve->GetInfinity();

    IECPointPtr R = infinity;
    // Counts the doublings owed for skipped positions; they are paid in one TimesPow2 before the
    // next addition or after the loop.
    int32_t zeroes = 0;
    for (size_t i = len; i-- > 0;) {
        const int32_t wiP = i < wnafP.size() ? wnafP[i] : 0;
        const int32_t wiQ = i < wnafQ.size() ? wnafQ[i] : 0;
        if ((wiP | wiQ) == 0) {
            ++zeroes;
            continue;
        }
        IECPointPtr r = infinity;
        if (wiP != 0) {
            const TECPointArray& table = wiP < 0 ? preCompNegP : preCompP;
            // Digits are odd, so |w| >> 1 maps 1, 3, 5 to entries 0, 1, 2, the tables holding P,
            // 3P, 5P; a negative digit reads the same entry from the negated table.
            r = r->Add(table[static_cast<size_t>(std::abs(wiP) >> 1)]);
        }
        if (wiQ != 0) {
            const TECPointArray& table = wiQ < 0 ? preCompNegQ : preCompQ;
            r = r->Add(table[static_cast<size_t>(std::abs(wiQ) >> 1)]);
        }
        if (zeroes > 0) {
            R = R->TimesPow2(zeroes);
            zeroes = 0;
        }
        // R becomes 2R + r, which covers this position's doubling. Example: digits 3, 0, 0, 1 from
        // the top give R = 3P, then two zeroes, then TimesPow2(2) gives 12P and TwicePlus(P) gives
        // 25P = (3·8 + 1)P.
        R = R->TwicePlus(r);
    }
    if (zeroes > 0) R = R->TimesPow2(zeroes);
    return R;
}

// Interleaved evaluation of n window NAFs; negs[j] tells that scalar j was negative.
IECPointPtr ImplSumOfMultipliesTables(const std::vector<bool>& negs,
                                      const std::vector<std::shared_ptr<IWNafPreCompInfo>>& infos,
                                      const std::vector<TWNafDigits>& wnafs) {
    size_t len = 0;
    for (const auto& w : wnafs) len = std::max(len, w.size());

    std::vector<TECPointArray> preComps(infos.size());
    std::vector<TECPointArray> preCompNegs(infos.size());
    for (size_t j = 0; j < infos.size(); ++j) {
        preComps[j] = infos[j]->GetPreComp();
        preCompNegs[j] = infos[j]->GetPreCompNeg();
    }

    // The first record's table must be non-empty; it only supplies the curve.
    IECCurvePtr curve = preComps[0][0]->GetCurve();
    IECPointPtr infinity = curve->GetInfinity();
    IECPointPtr R = infinity;
    int32_t zeroes = 0;
    for (size_t i = len; i-- > 0;) {
        IECPointPtr r = infinity;
        for (size_t j = 0; j < wnafs.size(); ++j) {
            const TWNafDigits& wnaf = wnafs[j];
            const int32_t wi = i < wnaf.size() ? wnaf[i] : 0;
            if (wi != 0) {
                // Digits come from |k_j|, and a negative digit of a negative scalar is a positive
                // multiple. So equal signs read the plain table and differing signs read the
                // negated one.
                const TECPointArray& table = ((wi < 0) == negs[j]) ? preComps[j] : preCompNegs[j];
                r = r->Add(table[static_cast<size_t>(std::abs(wi) >> 1)]);
            }
        }
        // A position whose additions cancel, or that holds only zero digits, is treated as a zero
        // position and its doubling is deferred.
        if (r->GetIsInfinity()) {
            ++zeroes;
            continue;
        }
        if (zeroes > 0) {
            R = R->TimesPow2(zeroes);
            zeroes = 0;
        }
        R = R->TwicePlus(r);
    }
    if (zeroes > 0) R = R->TimesPow2(zeroes);
    return R;
}

IECPointPtr ImplSumOfMultipliesEndo(const std::shared_ptr<IECEndomorphism>& endomorphism, const TECPointArray& ps,
                                    const std::vector<TBigInteger>& ks) {
    // ks holds two entries per point: ks[2i] goes with ps[i] and ks[2i+1] with its endomorphism
    // image.
    const size_t halfCount = ps.size();
    const size_t fullCount = halfCount << 1;

    std::vector<bool> negs(fullCount);
    std::vector<std::shared_ptr<IWNafPreCompInfo>> infos(fullCount);
    std::vector<TWNafDigits> wnafs(fullCount);

    std::shared_ptr<IECPointMap> pointMap = endomorphism->GetPointMap();
    for (size_t i = 0; i < halfCount; ++i) {
        const size_t j0 = i << 1;
        const size_t j1 = j0 + 1;

        TBigInteger kj0 = ks[j0];
        negs[j0] = kj0.GetSignValue() < 0;
        kj0 = kj0.Abs();
        TBigInteger kj1 = ks[j1];
        negs[j1] = kj1.GetSignValue() < 0;
        kj1 = kj1.Abs();

        // One width per pair, taken from the longer of the two magnitudes and kept within 2 to 16,
        // since the image's table is derived from P's.
        const int32_t width =
            std::max(2, std::min(16, TWNafUtilities::GetWindowSize(std::max(kj0.GetBitLength(), kj1.GetBitLength()))));

        IECPointPtr P = ps[i];
        auto infoP = TWNafUtilities::Precompute(P, width, true);
        IECPointPtr Q = TEndoUtilities::MapPoint(endomorphism, P);
        // Q's record is built by passing P's record and the point map, so its table follows P's
        // width.
        auto infoQ = TWNafUtilities::PrecomputeWithPointMap(Q, pointMap, infoP, true);

        // Digits use at most width 8 even if a record holds a wider table; odd digits below 2^7
        // index at most entry 63.
        const int32_t widthP = std::min(8, infoP->GetWidth());
        const int32_t widthQ = std::min(8, infoQ->GetWidth());

        infos[j0] = infoP;
        infos[j1] = infoQ;
        wnafs[j0] = TWNafUtilities::GenerateWindowNaf(widthP, kj0);
        wnafs[j1] = TWNafUtilities::GenerateWindowNaf(widthQ, kj1);
    }

    IECPointPtr R = ImplSumOfMultipliesTables(negs, infos, wnafs);
    // Clearing waits until the shared evaluation has read every table.
    for (const auto& info : infos) ClearPreComp(info);
    return R;
}

// k·P + l·Q from the two points' WNAF records, |k| and |l| with their signs: each sign
// picks the table or its negation, then the records are cleared (unless promoted).
IECPointPtr ShamirsTrickWithRecords(const std::shared_ptr<IWNafPreCompInfo>& infoP, bool negK, const TBigInteger& kAbs,
                                    const std::shared_ptr<IWNafPreCompInfo>& infoQ, bool negL,
                                    const TBigInteger& lAbs) {
    const int32_t widthP = std::min(8, infoP->GetWidth());
    const int32_t widthQ = std::min(8, infoQ->GetWidth());

    // A negative scalar swaps a point's table with its negation, so digits of |k| against -P give
    // |k|·(-P) = k·P; the same holds for l and Q.
    const TECPointArray preCompP = negK ? infoP->GetPreCompNeg() : infoP->GetPreComp();
    const TECPointArray preCompQ = negL ? infoQ->GetPreCompNeg() : infoQ->GetPreComp();
    const TECPointArray preCompNegP = negK ? infoP->GetPreComp() : infoP->GetPreCompNeg();
    const TECPointArray preCompNegQ = negL ? infoQ->GetPreComp() : infoQ->GetPreCompNeg();

    const TWNafDigits wnafP = TWNafUtilities::GenerateWindowNaf(widthP, kAbs);
    const TWNafDigits wnafQ = TWNafUtilities::GenerateWindowNaf(widthQ, lAbs);

    IECPointPtr R = ImplShamirsTrickWNafTables(preCompP, preCompNegP, wnafP, preCompQ, preCompNegQ, wnafQ);
    ClearPreComp(infoP);
    ClearPreComp(infoQ);
    return R;
}

}  // namespace

bool TECAlgorithms::IsF2mCurve(const std::shared_ptr<IECCurve>& c) { return IsF2mField(c->GetField()); }

bool TECAlgorithms::IsF2mField(const std::shared_ptr<IFiniteField>& field) {
    // Binary extension fields; the system builds none.
    return field->GetDimension() > 1 && field->GetCharacteristic().Equals(TBigInteger::Two());
}

bool TECAlgorithms::IsFpCurve(const std::shared_ptr<IECCurve>& c) { return IsFpField(c->GetField()); }

// Any one-dimensional field counts as prime; its characteristic is not checked.
bool TECAlgorithms::IsFpField(const std::shared_ptr<IFiniteField>& field) { return field->GetDimension() == 1; }

std::shared_ptr<IECPoint> TECAlgorithms::SumOfTwoMultiplies(const std::shared_ptr<IECPoint>& P, const TBigInteger& a,
                                                            const std::shared_ptr<IECPoint>& Q, const TBigInteger& b) {
    // Q is brought onto P's curve first, and ImportPoint throws when the curves differ.
    IECCurvePtr cp = multiplier_detail::CurveOf(P);
    IECPointPtr q = ImportPoint(cp, Q);

    // A GLV endomorphism on P's curve routes both products through scalar decomposition; otherwise
    // the plain interleaved window path is used. Either result passes ImplCheckResult, which
    // throws on a point that fails IsValidPartial.
    auto glvEndomorphism = std::dynamic_pointer_cast<IGlvEndomorphism>(cp->GetEndomorphism());
    if (glvEndomorphism) return ImplCheckResult(ImplSumOfMultipliesGlv({P, q}, {a, b}, glvEndomorphism));

    return ImplCheckResult(ImplShamirsTrickWNaf(P, a, q, b));
}

std::shared_ptr<IECPoint> TECAlgorithms::ImportPoint(const std::shared_ptr<IECCurve>& c,
                                                     const std::shared_ptr<IECPoint>& p) {
    IECCurvePtr cp = p->GetCurve();
    if (!c->Equals(cp)) throw EArgumentCryptoException("Point Must be on the Same Curve");
    return c->ImportPoint(p);
}

void TECAlgorithms::MontgomeryTrick(std::vector<std::shared_ptr<IECFieldElement>>& zs, int32_t off, int32_t len) {
    MontgomeryTrick(zs, off, len, nullptr);
}

void TECAlgorithms::MontgomeryTrick(std::vector<std::shared_ptr<IECFieldElement>>& zs, int32_t off, int32_t len,
                                    const std::shared_ptr<IECFieldElement>& scale) {
    // A zero or negative len leaves zs untouched.
    if (len <= 0) return;
    // c[i] = zs[off] · ... · zs[off + i]; one inversion of the full product, then each
    // inverse peeled off by multiplying with the prefix products.
    std::vector<IECFieldElementPtr> c(static_cast<size_t>(len));
    c[0] = zs[static_cast<size_t>(off)];
    for (int32_t i = 1; i < len; ++i)
        c[static_cast<size_t>(i)] = c[static_cast<size_t>(i - 1)]->Multiply(zs[static_cast<size_t>(off + i)]);

    int32_t i = len - 1;
    // Scaling the full product before inverting multiplies every result by the inverse of scale.
    if (scale) c[static_cast<size_t>(i)] = c[static_cast<size_t>(i)]->Multiply(scale);

    // This is the only inversion in the method. Example with zs = [a, b, c], off 0 and no scale: c
    // = [a, ab, abc] and u = 1/(abc). At i = 2, zs[2] = ab·u = 1/c and u becomes 1/(ab). At i = 1,
    // zs[1] = a·u = 1/b and u becomes 1/a, which lands in zs[0].
    IECFieldElementPtr u = c[static_cast<size_t>(i)]->Invert();
    while (i > 0) {
        const size_t j = static_cast<size_t>(off + i--);
        // The original element is saved before zs[j] is overwritten, because u needs it to drop
        // that factor.
        IECFieldElementPtr tmp = zs[j];
        zs[j] = c[static_cast<size_t>(i)]->Multiply(u);
        u = u->Multiply(tmp);
    }
    zs[static_cast<size_t>(off)] = u;
}

std::shared_ptr<IECPoint> TECAlgorithms::ReferenceMultiply(const std::shared_ptr<IECPoint>& p, const TBigInteger& k) {
    // Right-to-left double-and-add on |k|, with the sign applied at the end; k = 0 has bit length
    // 0 and yields infinity. Example k = 6 (binary 110): bit 0 clear keeps infinity, i = 1 adds
    // 2P, and i = 2 adds 4P, giving 6P.
    TBigInteger x = k.Abs();
    IECPointPtr q = multiplier_detail::CurveOf(p)->GetInfinity();
    IECPointPtr pp = p;
    const int32_t t = x.GetBitLength();
    if (t > 0) {
        if (x.TestBit(0)) q = pp;
        for (int32_t i = 1; i < t; ++i) {
            pp = pp->Twice();
            if (x.TestBit(i)) q = q->Add(pp);
        }
    }
    return k.GetSignValue() < 0 ? q->Negate() : q;
}

std::shared_ptr<IECPoint> TECAlgorithms::ImplCheckResult(const std::shared_ptr<IECPoint>& p) {
    if (!p->IsValidPartial()) throw EArgumentCryptoException("Invalid Result");
    return p;
}

std::shared_ptr<IECPoint> TECAlgorithms::ImplShamirsTrickWNaf(const std::shared_ptr<IECPoint>& P, const TBigInteger& k,
                                                              const std::shared_ptr<IECPoint>& Q,
                                                              const TBigInteger& l) {
    // Signs are split off here and handed to ShamirsTrickWithRecords, which recodes only the
    // magnitudes.
    const bool negK = k.GetSignValue() < 0;
    const bool negL = l.GetSignValue() < 0;
    TBigInteger kAbs = k.Abs();
    TBigInteger lAbs = l.Abs();

    // Each point's minimum window follows its own scalar length, with 8 passed as the limit,
    // matching the width cap applied when digits are generated.
    const int32_t minWidthP = TWNafUtilities::GetWindowSize(kAbs.GetBitLength(), 8);
    const int32_t minWidthQ = TWNafUtilities::GetWindowSize(lAbs.GetBitLength(), 8);

    // Records are built before the comb test, so the promotion flags it reads come from these
    // calls.
    auto infoP = TWNafUtilities::Precompute(P, minWidthP, true);
    auto infoQ = TWNafUtilities::Precompute(Q, minWidthQ, true);

    // Points used often enough carry comb tables, which beat the window NAF. The point at
    // infinity has no comb table (its entries would all be infinite): it stays on the
    // window form however often it is used.
    IECCurvePtr c = multiplier_detail::CurveOf(P);
    const int32_t combSize = TFixedPointUtilities::GetCombSize(c);
    if (!negK && !negL && k.GetBitLength() <= combSize && l.GetBitLength() <= combSize && infoP->IsPromoted() &&
        infoQ->IsPromoted() && !P->GetIsInfinity() && !Q->GetIsInfinity()) {
        // This return skips ClearPreComp, which would leave both records as they are anyway since
        // both are promoted.
        return ImplShamirsTrickFixedPoint(P, k, Q, l);
    }

    return ShamirsTrickWithRecords(infoP, negK, kAbs, infoQ, negL, lAbs);
}

std::shared_ptr<IECPoint> TECAlgorithms::ImplShamirsTrickWNaf(const std::shared_ptr<IECEndomorphism>& endomorphism,
                                                              const std::shared_ptr<IECPoint>& P, const TBigInteger& k,
                                                              const TBigInteger& l) {
    const bool negK = k.GetSignValue() < 0;
    const bool negL = l.GetSignValue() < 0;
    TBigInteger kAbs = k.Abs();
    TBigInteger lAbs = l.Abs();

    // One window serves both points, taken from the longer magnitude, since Q's record is derived
    // from P's.
    const int32_t minWidth = TWNafUtilities::GetWindowSize(std::max(kAbs.GetBitLength(), lAbs.GetBitLength()), 8);

    auto infoP = TWNafUtilities::Precompute(P, minWidth, true);
    // Q is P's image under the endomorphism and serves only the l·Q half.
    IECPointPtr Q = TEndoUtilities::MapPoint(endomorphism, P);
    auto infoQ = TWNafUtilities::PrecomputeWithPointMap(Q, endomorphism->GetPointMap(), infoP, true);

    return ShamirsTrickWithRecords(infoP, negK, kAbs, infoQ, negL, lAbs);
}

std::shared_ptr<IECPoint> TECAlgorithms::ImplShamirsTrickFixedPoint(const std::shared_ptr<IECPoint>& P,
                                                                    const TBigInteger& k,
                                                                    const std::shared_ptr<IECPoint>& Q,
                                                                    const TBigInteger& l) {
    IECCurvePtr c = multiplier_detail::CurveOf(P);
    const int32_t combSize = TFixedPointUtilities::GetCombSize(c);
    if (k.GetBitLength() > combSize || l.GetBitLength() > combSize)
        throw EInvalidOperationCryptoException("Fixed-Point Comb Doesn't Support Scalars Larger Than The Curve Order");

    auto infoP = TFixedPointUtilities::Precompute(P);
    auto infoQ = TFixedPointUtilities::Precompute(Q);
    IECLookupTablePtr lookupTableP = infoP->GetLookupTable();
    IECLookupTablePtr lookupTableQ = infoQ->GetLookupTable();
    const int32_t widthP = infoP->GetWidth();
    const int32_t widthQ = infoQ->GetWidth();

    // Tables of different widths cannot share one column walk, so each product is computed on its
    // own and the two are added.
    if (widthP != widthQ) {
        TFixedPointCombMultiplier m;
        IECPointPtr r1 = m.Multiply(P, k);
        IECPointPtr r2 = m.Multiply(Q, l);
        return r1->Add(r2);
    }

    const int32_t width = widthP;
    // d columns of width bits cover combSize bits, rounded up. Example: combSize 256 and width 5
    // give d = 52 and fullComb 260, with the four bits above 255 zero.
    const int32_t d = (combSize + width - 1) / width;
    const int32_t fullComb = d * width;

    IECPointPtr R = c->GetInfinity();
    // Scalars become 32-bit words of fullComb bits, word 0 lowest; K[j >> 5] >> (j & 31) carries
    // bit j in its lowest position.
    std::vector<uint32_t> K = TNat::FromBigInteger(fullComb, k);
    std::vector<uint32_t> L = TNat::FromBigInteger(fullComb, l);
    const int32_t top = fullComb - 1;
    for (int32_t i = 0; i < d; ++i) {
        uint32_t secretIndexK = 0;
        uint32_t secretIndexL = 0;
        // Column i takes bits top - i, top - i - d, and so on down to the last one at or above 0,
        // width bits in all, the highest first.
        for (int32_t j = top - i; j >= 0; j -= d) {
            const uint32_t secretBitK = K[static_cast<size_t>(j) >> 5] >> (j & 0x1F);
            secretIndexK ^= secretBitK >> 1;
            secretIndexK <<= 1;
            // The three steps reduce to index = (index << 1) ^ (b & 1), where b is the shifted
            // word. The higher bits of b enter through b >> 1 before the shift and cancel against
            // b after it, so only bit j is appended.
            secretIndexK ^= secretBitK;

            const uint32_t secretBitL = L[static_cast<size_t>(j) >> 5] >> (j & 0x1F);
            secretIndexL ^= secretBitL >> 1;
            secretIndexL <<= 1;
            secretIndexL ^= secretBitL;
        }
        // Public scalars only (verification): the variable-time lookup is fine here.
        IECPointPtr addP = lookupTableP->LookupVar(static_cast<int32_t>(secretIndexK));
        IECPointPtr addQ = lookupTableQ->LookupVar(static_cast<int32_t>(secretIndexL));
        // Each column doubles R once and adds both points' entries, so d columns apply the
        // doublings that the bit weights need.
        R = R->TwicePlus(addP->Add(addQ));
    }
    // Both records' offsets are added once, after the last column, to complete the comb sums.
    return R->Add(infoP->GetOffset())->Add(infoQ->GetOffset());
}

std::shared_ptr<IECPoint> TECAlgorithms::ImplSumOfMultiplies(const std::vector<std::shared_ptr<IECPoint>>& ps,
                                                             const std::vector<TBigInteger>& ks) {
    // ks must hold at least as many entries as ps; each point is paired with the scalar at its
    // index.
    const size_t count = ps.size();
    std::vector<bool> negs(count);
    std::vector<std::shared_ptr<IWNafPreCompInfo>> infos(count);
    std::vector<TWNafDigits> wnafs(count);

    for (size_t i = 0; i < count; ++i) {
        TBigInteger ki = ks[i];
        negs[i] = ki.GetSignValue() < 0;
        ki = ki.Abs();

        // Each point's window comes from its own scalar length, clamped to 2..16; digits then use
        // at most width 8.
        const int32_t minWidth = std::max(2, std::min(16, TWNafUtilities::GetWindowSize(ki.GetBitLength())));
        auto info = TWNafUtilities::Precompute(ps[i], minWidth, true);
        const int32_t width = std::min(8, info->GetWidth());

        infos[i] = info;
        wnafs[i] = TWNafUtilities::GenerateWindowNaf(width, ki);
    }

    IECPointPtr R = ImplSumOfMultipliesTables(negs, infos, wnafs);
    for (const auto& info : infos) ClearPreComp(info);
    return R;
}

std::shared_ptr<IECPoint> TECAlgorithms::ImplSumOfMultipliesGlv(const std::vector<std::shared_ptr<IECPoint>>& ps,
                                                                const std::vector<TBigInteger>& ks,
                                                                const std::shared_ptr<IECEndomorphism>& endomorphism) {
    auto glvEndomorphism = std::dynamic_pointer_cast<IGlvEndomorphism>(endomorphism);
    if (!glvEndomorphism) throw EArgumentCryptoException("Invalid Endomorphism");

    // Every scalar is reduced modulo the order of the first point's curve before decomposition, so
    // ps must be non-empty.
    TBigInteger n = multiplier_detail::CurveOf(ps[0])->GetOrder();
    const size_t len = ps.size();

    std::vector<TBigInteger> abs(len << 1);
    for (size_t i = 0, j = 0; i < len; ++i) {
        // Each decomposition yields two halves stored side by side, so abs = [a0, b0, a1, b1, ...]
        // lines up with the points [p0, image of p0, p1, ...].
        std::array<TBigInteger, 2> ab = glvEndomorphism->DecomposeScalar(ks[i].Mod(n));
        abs[j++] = ab[0];
        abs[j++] = ab[1];
    }

    // An efficient point map lets the image tables be derived from the points' own tables;
    // otherwise each image is computed and treated as an independent point.
    if (glvEndomorphism->GetHasEfficientPointMap()) return ImplSumOfMultipliesEndo(glvEndomorphism, ps, abs);

    TECPointArray pqs(len << 1);
    for (size_t i = 0, j = 0; i < len; ++i) {
        IECPointPtr p = ps[i];
        IECPointPtr q = TEndoUtilities::MapPoint(glvEndomorphism, p);
        pqs[j++] = p;
        pqs[j++] = q;
    }
    return ImplSumOfMultiplies(pqs, abs);
}
