#include "crypto/ec/endo/GlvTypeBEndomorphism.h"

#include <string>

#include "crypto/ec/curve/ECCurve.h"
#include "crypto/hash/CryptoExceptions.h"

// ---- split parameters ---------------------------------------------------------------

TScalarSplitParameters::TScalarSplitParameters(const std::vector<TBigInteger>& v1, const std::vector<TBigInteger>& v2,
                                               const TBigInteger& g1, const TBigInteger& g2, int32_t bits) {
    CheckVector(v1, "v1");
    CheckVector(v2, "v2");
    Fg1 = g1;
    Fg2 = g2;
    Fv1A = v1[0];
    Fv1B = v1[1];
    Fv2A = v2[0];
    Fv2B = v2[1];
    Fbits = bits;
}

void TScalarSplitParameters::CheckVector(const std::vector<TBigInteger>& v, const char* name) {
    if (v.size() != 2 || !v[0].GetIsInitialized() || !v[1].GetIsInitialized())
        throw EArgumentCryptoException("\"" + std::string(name) + "\" must consist of exactly 2 (initialized) values");
}

// ---- type-B parameters --------------------------------------------------------------

TGlvTypeBParameters::TGlvTypeBParameters(const TBigInteger& beta, const TBigInteger& lambda,
                                         const std::shared_ptr<IScalarSplitParameters>& splitParams)
    : Fbeta(beta), Flambda(lambda), FsplitParams(splitParams) {}

// ---- point map ----------------------------------------------------------------------

TScaleXPointMap::TScaleXPointMap(const std::shared_ptr<IECFieldElement>& scale) : Fscale(scale) {}

std::shared_ptr<IECPoint> TScaleXPointMap::Map(const std::shared_ptr<IECPoint>& p) { return p->ScaleX(Fscale); }

// ---- endomorphism -------------------------------------------------------------------

TGlvTypeBEndomorphism::TGlvTypeBEndomorphism(const std::shared_ptr<IECCurve>& curve,
                                             const std::shared_ptr<IGlvTypeBParameters>& parameters)
    : FParameters(parameters),
      FPointMap(std::make_shared<TScaleXPointMap>(curve->FromBigInteger(parameters->GetBeta()))) {}

namespace {

// round(k*|g| / 2^t), negated when g is negative.
TBigInteger CalculateB(const TBigInteger& k, const TBigInteger& g, int32_t t) {
    bool negative = g.GetSignValue() < 0;
    TBigInteger b = k.Multiply(g.Abs());
    bool extra = b.TestBit(t - 1);
    b = b.ShiftRight(t);
    if (extra) b = b.Add(TBigInteger::One());
    return negative ? b.Negate() : b;
}

}  // namespace

std::array<TBigInteger, 2> TGlvTypeBEndomorphism::Decompose(const IScalarSplitParameters& p, const TBigInteger& k) {
    const int32_t bits = p.GetBits();
    TBigInteger b1 = CalculateB(k, p.GetG1(), bits);
    TBigInteger b2 = CalculateB(k, p.GetG2(), bits);
    TBigInteger a = k.Subtract(b1.Multiply(p.GetV1A()).Add(b2.Multiply(p.GetV2A())));
    TBigInteger b = b1.Multiply(p.GetV1B()).Add(b2.Multiply(p.GetV2B())).Negate();
    return {a, b};
}

std::array<TBigInteger, 2> TGlvTypeBEndomorphism::DecomposeScalar(const TBigInteger& k) {
    return Decompose(*FParameters->GetSplitParams(), k);
}

std::shared_ptr<IGlvTypeBParameters> CreateSecP256K1GlvParameters() {
    auto hex = [](const char* s) { return TBigInteger::Create(s, 16); };
    std::vector<TBigInteger> v1 = {hex("3086d221a7d46bcde86c90e49284eb15"), hex("-e4437ed6010e88286f547fa90abfe4c3")};
    std::vector<TBigInteger> v2 = {hex("114ca50f7a8e2f3f657c1108d9d44cfd8"), hex("3086d221a7d46bcde86c90e49284eb15")};
    auto split = std::make_shared<TScalarSplitParameters>(v1, v2, hex("3086d221a7d46bcde86c90e49284eb153dab"),
                                                          hex("e4437ed6010e88286f547fa90abfe4c42212"), 272);
    return std::make_shared<TGlvTypeBParameters>(
        hex("7ae96a2b657c07106e64479eac3434e99cf0497512f58995c1396c28719501ee"),
        hex("5363ad4cc05c30e0a5261c028812645a122e22ea20816678df02967c1b23bd72"), split);
}
