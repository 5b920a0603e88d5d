/*
 * Implements three multipliers on a shared wrapper that strips the sign and checks the result. The
 * comb multiplier reads p's cached comb table. The GLV multiplier reduces k modulo the order,
 * splits it with the endomorphism and runs a two-scalar window-NAF sum. The left-to-right
 * multiplier walks a compact window NAF of k from its top digit using p's cached odd multiples.
 */
#include "crypto/ec/multiplier/Multipliers.h"

#include <cstdlib>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/endo/ECEndomorphism.h"
#include "crypto/ec/multiplier/ECAlgorithms.h"
#include "crypto/ec/multiplier/EndoUtilities.h"
#include "crypto/ec/multiplier/FixedPointUtilities.h"
#include "crypto/ec/multiplier/PointCurve.h"
#include "crypto/ec/multiplier/WNafUtilities.h"
#include "crypto/ec/nat/Nat.h"
#include "crypto/hash/CryptoExceptions.h"
#include "platform/Bytes.h"

// ---- TAbstractECMultiplier -------------------------------------------------------

std::shared_ptr<IECPoint> TAbstractECMultiplier::Multiply(const std::shared_ptr<IECPoint>& p, const TBigInteger& k) {
    const int32_t sign = k.GetSignValue();
    if (sign == 0 || p->GetIsInfinity()) return multiplier_detail::CurveOf(p)->GetInfinity();

    IECPointPtr positive = MultiplyPositive(p, k.Abs());
    IECPointPtr result = sign > 0 ? positive : positive->Negate();
    // Checking the result guards against fault attacks and arithmetic errors.
    return CheckResult(result);
}

std::shared_ptr<IECPoint> TAbstractECMultiplier::CheckResult(const std::shared_ptr<IECPoint>& p) {
    return TECAlgorithms::ImplCheckResult(p);
}

// ---- TFixedPointCombMultiplier ---------------------------------------------------

std::shared_ptr<IECPoint> TFixedPointCombMultiplier::MultiplyPositive(const std::shared_ptr<IECPoint>& p,
                                                                      const TBigInteger& k) {
    IECCurvePtr c = multiplier_detail::CurveOf(p);
    const int32_t size = TFixedPointUtilities::GetCombSize(c);
    if (k.GetBitLength() > size)
        throw EInvalidOperationCryptoException("Fixed-Point Comb Doesn't Support Scalars Larger Than The Curve Order");

    auto info = TFixedPointUtilities::Precompute(p);
    IECLookupTablePtr lookupTable = info->GetLookupTable();
    const int32_t width = info->GetWidth();
    // d is recomputed from the record's width, so the bit columns match the spacing the table was
    // built with.
    const int32_t d = (size + width - 1) / width;
    const int32_t fullComb = d * width;

    IECPointPtr R = c->GetInfinity();
    // Bit j of k sits in word j >> 5 at position j & 31.
    std::vector<uint32_t> K = TNat::FromBigInteger(fullComb, k);
    const int32_t top = fullComb - 1;
    for (int32_t i = 0; i < d; ++i) {
        // Gather bits top-i, top-i-d, ... of k into the index without a branch on them:
        // the higher bits of each shifted word cancel out in the two xors.
        uint32_t secretIndex = 0;
        // Pass i reads bits top-i, top-i-d and so on. The first bit read ends in the highest index
        // bit, and index bit q selects the 2^(q·d)·P term.
        for (int32_t j = top - i; j >= 0; j -= d) {
            const uint32_t secretBit = K[static_cast<size_t>(j) >> 5] >> (j & 0x1F);
            secretIndex ^= secretBit >> 1;
            secretIndex <<= 1;
            secretIndex ^= secretBit;
        }
        IECPointPtr add = lookupTable->Lookup(static_cast<int32_t>(secretIndex));
        // TwicePlus doubles R before adding, so pass i's entry is doubled d-1-i more times. Each
        // entry's base P thus adds up to (2^d - 1)·P, which the offset cancels.
        R = R->TwicePlus(add);
    }
    SecureZero(K.data(), K.size() * sizeof(uint32_t));
    return R->Add(info->GetOffset());
}

// ---- TGlvMultiplier --------------------------------------------------------------

TGlvMultiplier::TGlvMultiplier(const std::shared_ptr<IECCurve>& curve,
                               const std::shared_ptr<IGlvEndomorphism>& glvEndomorphism) {
    if (!curve || !curve->GetOrder().GetIsInitialized())
        throw EArgumentCryptoException("Need Curve With Known Group Order, \"curve\"");
    Fcurve = curve;
    FglvEndomorphism = glvEndomorphism;
}

TGlvMultiplier::~TGlvMultiplier() = default;

std::shared_ptr<IECPoint> TGlvMultiplier::MultiplyPositive(const std::shared_ptr<IECPoint>& p, const TBigInteger& k) {
    IECCurvePtr curve = Fcurve.lock();
    // Only the curve this multiplier was built for is served. A curve that no longer exists, or a
    // point from another curve, is refused.
    if (!curve || !curve->Equals(p->GetCurve())) throw EInvalidOperationCryptoException("");

    TBigInteger n = p->GetCurve()->GetOrder();
    std::array<TBigInteger, 2> ab = FglvEndomorphism->DecomposeScalar(k.Mod(n));
    const TBigInteger& a = ab[0];
    const TBigInteger& b = ab[1];

    // With an efficient point map, the endomorphism is applied inside the Shamir routine.
    // Otherwise p's image comes from the "ec_endo" cache and acts as a second point.
    if (FglvEndomorphism->GetHasEfficientPointMap())
        return TECAlgorithms::ImplShamirsTrickWNaf(FglvEndomorphism, p, a, b);

    IECPointPtr q = TEndoUtilities::MapPoint(FglvEndomorphism, p);
    return TECAlgorithms::ImplShamirsTrickWNaf(p, a, q, b);
}

// ---- TWNafL2RMultiplier ----------------------------------------------------------

std::shared_ptr<IECPoint> TWNafL2RMultiplier::MultiplyPositive(const std::shared_ptr<IECPoint>& p,
                                                               const TBigInteger& k) {
    const int32_t minWidth = TWNafUtilities::GetWindowSize(k.GetBitLength());

    auto info = TWNafUtilities::Precompute(p, minWidth, true);
    const TECPointArray preComp = info->GetPreComp();
    const TECPointArray preCompNeg = info->GetPreCompNeg();
    // The digits use the record's width, which the table was built for, rather than the requested
    // minimum.
    const int32_t width = info->GetWidth();

    // Each entry packs a signed digit in its high 16 bits and the number of doublings after it in
    // its low 16 bits.
    std::vector<int32_t> wnaf = TWNafUtilities::GenerateCompactWindowNaf(width, k);

    IECPointPtr R = multiplier_detail::CurveOf(p)->GetInfinity();
    size_t i = wnaf.size();

    // The top digit may be combined from two table entries to save doublings.
    if (i > 1) {
        --i;
        const int32_t wi = wnaf[i];
        const int32_t digit = wi >> 16;
        int32_t zeroes = wi & 0xFFFF;
        const int32_t n = std::abs(digit);
        // The table index for digit n is n >> 1, so 5 uses index 2 and a negative digit reads the
        // negated table.
        const TECPointArray& table = digit < 0 ? preCompNeg : preComp;

        // When n < 2^(width-2), n·2^scale is built from the largest entry plus one more, and scale
        // doublings are dropped. For example, at width 5 with n = 3: scale = 3, i1 = 15 and i2 =
        // 9, so 15 + 9 = 24 = 3·8.
        if ((n << 2) < (1 << width)) {
            int32_t highest = 0;
            while ((n >> highest) != 0) ++highest;  // bit length of n
            const int32_t scale = width - highest;
            const int32_t lowBits = n ^ (1 << (highest - 1));
            const int32_t i1 = (1 << (width - 1)) - 1;
            const int32_t i2 = (lowBits << scale) + 1;
            R = table[static_cast<size_t>(i1 >> 1)]->Add(table[static_cast<size_t>(i2 >> 1)]);
            zeroes -= scale;
        } else {
            R = table[static_cast<size_t>(n >> 1)];
        }
        R = R->TimesPow2(zeroes);
    }

    while (i > 0) {
        --i;
        const int32_t wi = wnaf[i];
        const int32_t digit = wi >> 16;
        const int32_t zeroes = wi & 0xFFFF;
        const int32_t n = std::abs(digit);
        const TECPointArray& table = digit < 0 ? preCompNeg : preComp;
        // TwicePlus supplies the doubling before each digit, and the digit's zero count supplies
        // the rest.
        R = R->TwicePlus(table[static_cast<size_t>(n >> 1)]);
        R = R->TimesPow2(zeroes);
    }

    // The odd multiples are rebuilt by the next product on p, unless p is promoted (a
    // configured base point or a point used repeatedly), whose record keeps its table.
    if (!info->IsPromoted()) {
        info->SetPreComp({});
        info->SetPreCompNeg({});
    }
    return R;
}
