/*
 * Builds the GLV objects declared in the header: split parameters that are checked on
 * construction, type-B parameters holding beta, lambda and the split, a point map that scales X,
 * and the endomorphism that ties a curve to those parameters. The endomorphism converts beta to a
 * field element of its curve once, at construction. It hands scalar splitting to TEndoUtilities
 * with the stored split parameters. CreateSecP256K1GlvParameters assembles one fixed parameter set
 * from hexadecimal constants.
 */
#include "crypto/ec/endo/GlvTypeBEndomorphism.h"

#include <string>

#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/multiplier/EndoUtilities.h"
#include "crypto/hash/CryptoExceptions.h"

// ---- split parameters ---------------------------------------------------------------

TScalarSplitParameters::TScalarSplitParameters(const std::vector<TBigInteger>& v1, const std::vector<TBigInteger>& v2,
                                               const TBigInteger& g1, const TBigInteger& g2, int32_t bits) {
    // Both vectors are checked before any field is assigned, so a bad v1 or v2 throws before
    // anything is stored; v1 is checked first, so when both are bad the message names v1.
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
    // The size test comes first, and the || short-circuits, so v[0] and v[1] are read only once
    // the vector is known to hold exactly two entries; three initialised values still fail.
    if (v.size() != 2 || !v[0].GetIsInitialized() || !v[1].GetIsInitialized())
        throw EArgumentCryptoException("\"" + std::string(name) + "\" must consist of exactly 2 (initialized) values");
}

// ---- type-B parameters --------------------------------------------------------------

TGlvTypeBParameters::TGlvTypeBParameters(const TBigInteger& beta, const TBigInteger& lambda,
                                         const std::shared_ptr<IScalarSplitParameters>& splitParams)
    : Fbeta(beta), Flambda(lambda), FsplitParams(splitParams) {}

// ---- point map ----------------------------------------------------------------------

TScaleXPointMap::TScaleXPointMap(const std::shared_ptr<IECFieldElement>& scale) : Fscale(scale) {}

// p is dereferenced directly, so it must not be null; the result is whatever ScaleX returns.
std::shared_ptr<IECPoint> TScaleXPointMap::Map(const std::shared_ptr<IECPoint>& p) { return p->ScaleX(Fscale); }

// ---- endomorphism -------------------------------------------------------------------

TGlvTypeBEndomorphism::TGlvTypeBEndomorphism(const std::shared_ptr<IECCurve>& curve,
                                             const std::shared_ptr<IGlvTypeBParameters>& parameters)
    : FParameters(parameters),
      FPointMap(std::make_shared<TScaleXPointMap>(curve->FromBigInteger(parameters->GetBeta()))) {}

// The split parameters are fetched on each call, so the result depends only on them and on k.
std::array<TBigInteger, 2> TGlvTypeBEndomorphism::DecomposeScalar(const TBigInteger& k) {
    return TEndoUtilities::DecomposeScalar(FParameters->GetSplitParams(), k);
}

std::shared_ptr<IGlvTypeBParameters> CreateSecP256K1GlvParameters() {
    auto hex = [](const char* s) { return TBigInteger::Create(s, 16); };
    std::vector<TBigInteger> v1 = {hex("3086d221a7d46bcde86c90e49284eb15"), hex("-e4437ed6010e88286f547fa90abfe4c3")};
    std::vector<TBigInteger> v2 = {hex("114ca50f7a8e2f3f657c1108d9d44cfd8"), hex("3086d221a7d46bcde86c90e49284eb15")};
    // The arguments go in the order v1, v2, g1, g2, bits; each vector holds two values, so the
    // constructor's checks pass.
    auto split = std::make_shared<TScalarSplitParameters>(v1, v2, hex("3086d221a7d46bcde86c90e49284eb153dab"),
                                                          hex("e4437ed6010e88286f547fa90abfe4c42212"), 272);
    // The first literal is passed as beta and the second as lambda, following the constructor's
    // parameter order.
    return std::make_shared<TGlvTypeBParameters>(
        hex("7ae96a2b657c07106e64479eac3434e99cf0497512f58995c1396c28719501ee"),
        hex("5363ad4cc05c30e0a5261c028812645a122e22ea20816678df02967c1b23bd72"), split);
}
