#pragma once
// The GLV endomorphism objects: split parameters, type-B parameters, the scale-X point
// map and the endomorphism itself. All are immutable after construction.
#include <array>
#include <memory>
#include <vector>

#include "crypto/ec/endo/ECEndomorphism.h"

class IECCurve;
class IECFieldElement;

class TScalarSplitParameters : public IScalarSplitParameters {
public:
    // v1 and v2 must each hold exactly two initialised integers, else
    // EArgumentCryptoException "\"v1\" must consist of exactly 2 (initialized) values"
    // (or "v2").
    TScalarSplitParameters(const std::vector<TBigInteger>& v1, const std::vector<TBigInteger>& v2,
                           const TBigInteger& g1, const TBigInteger& g2, int32_t bits);

    TBigInteger GetG1() const override { return Fg1; }
    TBigInteger GetG2() const override { return Fg2; }
    TBigInteger GetV1A() const override { return Fv1A; }
    TBigInteger GetV1B() const override { return Fv1B; }
    TBigInteger GetV2A() const override { return Fv2A; }
    TBigInteger GetV2B() const override { return Fv2B; }
    int32_t GetBits() const override { return Fbits; }

private:
    static void CheckVector(const std::vector<TBigInteger>& v, const char* name);

    TBigInteger Fg1, Fg2, Fv1A, Fv1B, Fv2A, Fv2B;
    int32_t Fbits;
};

class TGlvTypeBParameters : public IGlvTypeBParameters {
public:
    TGlvTypeBParameters(const TBigInteger& beta, const TBigInteger& lambda,
                        const std::shared_ptr<IScalarSplitParameters>& splitParams);

    TBigInteger GetLambda() const override { return Flambda; }
    TBigInteger GetBeta() const override { return Fbeta; }
    std::shared_ptr<IScalarSplitParameters> GetSplitParams() const override { return FsplitParams; }

private:
    TBigInteger Fbeta;
    TBigInteger Flambda;
    std::shared_ptr<IScalarSplitParameters> FsplitParams;
};

// Map(p) = p.ScaleX(scale): X multiplied by the scale, Y and Z unchanged.
class TScaleXPointMap : public IScaleXPointMap {
public:
    explicit TScaleXPointMap(const std::shared_ptr<IECFieldElement>& scale);
    std::shared_ptr<IECPoint> Map(const std::shared_ptr<IECPoint>& p) override;

private:
    std::shared_ptr<IECFieldElement> Fscale;
};

class TGlvTypeBEndomorphism : public IGlvTypeBEndomorphism {
public:
    // The point map scales X by curve->FromBigInteger(beta), which raises for a beta
    // outside the curve's field.
    TGlvTypeBEndomorphism(const std::shared_ptr<IECCurve>& curve,
                          const std::shared_ptr<IGlvTypeBParameters>& parameters);

    bool GetHasEfficientPointMap() override { return true; }
    std::shared_ptr<IECPointMap> GetPointMap() override { return FPointMap; }
    // The split of the GLV method (TEndoUtilities::DecomposeScalar): b1 = round(k*g1 / 2^bits),
    // b2 = round(k*g2 / 2^bits), a = k - (b1*v1A + b2*v2A), b = -(b1*v1B + b2*v2B).
    std::array<TBigInteger, 2> DecomposeScalar(const TBigInteger& k) override;

    std::shared_ptr<IGlvTypeBParameters> GetParameters() const { return FParameters; }

private:
    std::shared_ptr<IGlvTypeBParameters> FParameters;
    std::shared_ptr<IECPointMap> FPointMap;
};

// The secp256k1 values (identical for both named-curve registries).
std::shared_ptr<IGlvTypeBParameters> CreateSecP256K1GlvParameters();
