#pragma once
// The concrete point multipliers: fixed-point comb (secret scalars, base points),
// left-to-right window NAF and the GLV multiplier (curves with an endomorphism).
#include <memory>

#include "crypto/ec/multiplier/ECMultiplier.h"

class IECCurve;
class IGlvEndomorphism;

class TAbstractECMultiplier : public virtual IAbstractECMultiplier {
public:
    // Zero k or an infinite p gives the curve's infinity; otherwise MultiplyPositive of
    // |k|, negated for negative k, then the result check.
    std::shared_ptr<IECPoint> Multiply(const std::shared_ptr<IECPoint>& p, const TBigInteger& k) override;

protected:
    virtual std::shared_ptr<IECPoint> CheckResult(const std::shared_ptr<IECPoint>& p);
};

// Fixed-point comb: a table of 2^width points cached on the base point, then
// ceil(bits / width) passes of TwicePlus with a constant-time table lookup.
class TFixedPointCombMultiplier : public TAbstractECMultiplier, public IFixedPointCombMultiplier {
public:
    std::shared_ptr<IECPoint> MultiplyPositive(const std::shared_ptr<IECPoint>& p, const TBigInteger& k) override;
};

// GLV: splits k into two half-length scalars with the curve's endomorphism.
class TGlvMultiplier : public TAbstractECMultiplier, public IGlvMultiplier {
public:
    // Raises EArgumentCryptoException "Need Curve With Known Group Order, \"curve\"" for a
    // missing curve or one without an order. The curve is held without ownership: the
    // curve keeps its multiplier, so a counted reference would form a cycle.
    TGlvMultiplier(const std::shared_ptr<IECCurve>& curve, const std::shared_ptr<IGlvEndomorphism>& glvEndomorphism);
    ~TGlvMultiplier() override;

    std::shared_ptr<IECPoint> MultiplyPositive(const std::shared_ptr<IECPoint>& p, const TBigInteger& k) override;

private:
    std::weak_ptr<IECCurve> Fcurve;
    std::shared_ptr<IGlvEndomorphism> FglvEndomorphism;
};

// Left-to-right window NAF with the point's odd multiples.
class TWNafL2RMultiplier : public TAbstractECMultiplier, public IWNafL2RMultiplier {
public:
    std::shared_ptr<IECPoint> MultiplyPositive(const std::shared_ptr<IECPoint>& p, const TBigInteger& k) override;
};
