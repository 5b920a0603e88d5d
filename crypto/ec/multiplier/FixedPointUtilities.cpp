/*
 * Builds and caches the comb table that the fixed-point multiplier reads. Precompute asks the
 * point's curve to run a TFixedPointCallback under "ec_fixed_point" and insists on getting a comb
 * record back. The callback keeps an existing record whose table has at least 2^width entries.
 * Otherwise it computes width spaced multiples of the point, sums them into the table and
 * normalises both arrays. GetCombSize sets the bit span for both the table and the multiplier, so
 * the two agree on it.
 */
#include "crypto/ec/multiplier/FixedPointUtilities.h"
#include "crypto/ec/multiplier/PointCurve.h"

#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/hash/CryptoExceptions.h"

TFixedPointUtilities::TFixedPointCallback::TFixedPointCallback(const std::shared_ptr<IECPoint>& p) : Fm_p(p) {}

// The comb table: 2^width entries, entry j = P + sum of 2^(q·d)·P over the set bits q of
// j, plus the offset (1 - 2^d)·P.
std::shared_ptr<IPreCompInfo> TFixedPointUtilities::TFixedPointCallback::Precompute(
    const std::shared_ptr<IPreCompInfo>& existing) {
    auto existingFP = std::dynamic_pointer_cast<IFixedPointPreCompInfo>(existing);
    IECCurvePtr c = Fm_p->GetCurve();
    const int32_t bits = TFixedPointUtilities::GetCombSize(c);
    // Widths 6 and 5 give tables of 64 and 32 entries.
    const int32_t minWidth = bits > 250 ? 6 : 5;
    const int32_t n = 1 << minWidth;

    if (existingFP) {
        IECLookupTablePtr table = existingFP->GetLookupTable();
        if (table && table->GetSize() >= n) return existing;
    }

    // Tooth spacing is ceil(bits / width). For example, 256 bits at width 6 gives d = 43, so the
    // comb covers 258 bits.
    const int32_t d = (bits + minWidth - 1) / minWidth;

    TECPointArray pow2Table(static_cast<size_t>(minWidth) + 1);
    pow2Table[0] = Fm_p;
    // pow2Table[i] = 2^(i·d)·P for every i below the width.
    for (int32_t i = 1; i < minWidth; ++i) pow2Table[i] = pow2Table[i - 1]->TimesPow2(d);
    // The offset (1 - 2^d)·P removes the (2^d - 1)·P that the comb's first pass adds.
    pow2Table[minWidth] = pow2Table[0]->Subtract(pow2Table[1]);
    c->NormalizeAll(pow2Table);

    TECPointArray lookupTable(static_cast<size_t>(n));
    lookupTable[0] = pow2Table[0];
    // Entry i with lowest set bit at position bit is entry i - step plus 2^(bit·d)·P. Walking from
    // the top bit down ensures entry i - step is already filled. For example, entry 4 = entry 0 +
    // 2^(2d)·P, and then entry 5 = entry 4 + P.
    for (int32_t bit = minWidth - 1; bit >= 0; --bit) {
        const IECPointPtr& pow2 = pow2Table[bit];
        const int32_t step = 1 << bit;
        for (int32_t i = step; i < n; i += step << 1) lookupTable[i] = lookupTable[i - step]->Add(pow2);
    }
    c->NormalizeAll(lookupTable);

    auto result = std::make_shared<TFixedPointPreCompInfo>();
    result->SetLookupTable(c->CreateCacheSafeLookupTable(lookupTable, 0, n));
    result->SetOffset(pow2Table[minWidth]);
    result->SetWidth(minWidth);
    return result;
}

int32_t TFixedPointUtilities::GetCombSize(const std::shared_ptr<IECCurve>& c) {
    TBigInteger order = c->GetOrder();
    // Without a known order, a 255-bit field gives a span of 256.
    return order.GetIsInitialized() ? order.GetBitLength() : c->GetFieldSize() + 1;
}

std::shared_ptr<IFixedPointPreCompInfo> TFixedPointUtilities::GetFixedPointPreCompInfo(
    const std::shared_ptr<IPreCompInfo>& preCompInfo) {
    return std::dynamic_pointer_cast<IFixedPointPreCompInfo>(preCompInfo);
}

std::shared_ptr<IFixedPointPreCompInfo> TFixedPointUtilities::Precompute(const std::shared_ptr<IECPoint>& p) {
    IECCurvePtr c = multiplier_detail::CurveOf(p);
    auto info = c->Precompute(p, PRECOMP_NAME, std::make_shared<TFixedPointCallback>(p));
    auto result = std::dynamic_pointer_cast<IFixedPointPreCompInfo>(info);
    if (!result) throw EInvalidOperationCryptoException("Invalid Fixed-Point Precomputation Record");
    return result;
}
