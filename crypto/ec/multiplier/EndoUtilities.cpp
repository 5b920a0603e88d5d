/*
 * Splits scalars for GLV products and caches a point's endomorphism image on the point. MapPoint
 * asks the point's curve to run a TEndoCallback under "ec_endo". The callback returns a stored
 * record that has the same endomorphism and holds an image, and otherwise maps the point again.
 * DecomposeScalar rounds k times each split constant through CalculateB, then subtracts the
 * resulting lattice combination from k.
 */
#include "crypto/ec/multiplier/EndoUtilities.h"

#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/endo/ECEndomorphism.h"
#include "crypto/ec/multiplier/PointCurve.h"
#include "crypto/ec/multiplier/PreCompInfo.h"
#include "crypto/hash/CryptoExceptions.h"

TEndoUtilities::TEndoCallback::TEndoCallback(const std::shared_ptr<IECEndomorphism>& endomorphism,
                                             const std::shared_ptr<IECPoint>& p)
    : Fendomorphism(endomorphism), Fp(p) {}

std::shared_ptr<IPreCompInfo> TEndoUtilities::TEndoCallback::Precompute(const std::shared_ptr<IPreCompInfo>& existing) {
    auto existingEndo = std::dynamic_pointer_cast<IEndoPreCompInfo>(existing);
    // The endomorphisms are compared as pointers, so an equal but distinct endomorphism object
    // leads to a fresh mapping.
    if (existingEndo && existingEndo->GetEndomorphism() == Fendomorphism && existingEndo->GetMappedPoint())
        return existing;

    IECPointPtr mappedPoint = Fendomorphism->GetPointMap()->Map(Fp);
    // The point at infinity maps to itself; the record stored on Fp must not hold Fp.
    if (mappedPoint.get() == Fp.get()) mappedPoint = multiplier_detail::DistinctCopy(Fp);
    auto result = std::make_shared<TEndoPreCompInfo>();
    result->SetEndomorphism(Fendomorphism);
    result->SetMappedPoint(mappedPoint);
    return result;
}

std::array<TBigInteger, 2> TEndoUtilities::DecomposeScalar(const std::shared_ptr<IScalarSplitParameters>& p,
                                                           const TBigInteger& k) {
    const int32_t bits = p->GetBits();
    TBigInteger b1 = CalculateB(k, p->GetG1(), bits);
    TBigInteger b2 = CalculateB(k, p->GetG2(), bits);

    // a = k - (b1·v1a + b2·v2a) and b = -(b1·v1b + b2·v2b), with b1 and b2 the rounded multiples
    // from CalculateB.
    TBigInteger a = k.Subtract(b1.Multiply(p->GetV1A()).Add(b2.Multiply(p->GetV2A())));
    TBigInteger b = b1.Multiply(p->GetV1B()).Add(b2.Multiply(p->GetV2B())).Negate();
    return {a, b};
}

TBigInteger TEndoUtilities::CalculateB(const TBigInteger& k, const TBigInteger& g, int32_t t) {
    const bool negative = g.GetSignValue() < 0;
    TBigInteger b = k.Multiply(g.Abs());
    // Rounds to nearest: bit t-1 is the highest bit shifted out. With t = 4 and k·|g| = 24, bit 3
    // is set and 24 >> 4 = 1, so the result is 2.
    const bool extra = b.TestBit(t - 1);
    b = b.ShiftRight(t);
    if (extra) b = b.Add(TBigInteger::One());
    return negative ? b.Negate() : b;
}

std::shared_ptr<IECPoint> TEndoUtilities::MapPoint(const std::shared_ptr<IECEndomorphism>& endomorphism,
                                                   const std::shared_ptr<IECPoint>& p) {
    IECCurvePtr c = multiplier_detail::CurveOf(p);
    auto info = std::dynamic_pointer_cast<IEndoPreCompInfo>(
        c->Precompute(p, PRECOMP_NAME, std::make_shared<TEndoCallback>(endomorphism, p)));
    // A record of any other type stored under "ec_endo" is refused rather than returned.
    if (!info) throw EInvalidOperationCryptoException("Invalid Endomorphism Precomputation Record");
    return info->GetMappedPoint();
}
