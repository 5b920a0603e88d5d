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

// A new point object with the same coordinates (and Z array) as p. A record cached on p
// must never hold p itself: p -> map -> record -> p is a reference cycle that keeps the
// point, and with it its curve, alive for ever. Group operations hand back their operand
// where infinity is involved (2·O = O, O + P = P, -O = O), so a record of the point at
// infinity would otherwise end up holding it.
inline IECPointPtr DistinctCopy(const std::shared_ptr<IECPoint>& p) {
    return CurveOf(p)->CreateRawPoint(p->RawXCoord(), p->RawYCoord(), p->GetZCoords(), p->GetIsCompressed());
}

}  // namespace multiplier_detail
