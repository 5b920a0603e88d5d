#pragma once
// The curve of a point that enters a product, a table or a two-scalar sum. A detached
// point (one made by Detach, which has no curve) raises instead of being dereferenced.
#include <memory>

#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/hash/CryptoExceptions.h"

namespace multiplier_detail {

inline IECCurvePtr CurveOf(const std::shared_ptr<IECPoint>& p) {
    IECCurvePtr c = p->GetCurve();
    if (!c) throw EInvalidOperationCryptoException("Detached Point has no Curve");
    return c;
}

}  // namespace multiplier_detail
