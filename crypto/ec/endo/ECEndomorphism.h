#pragma once
// Curve endomorphisms and the GLV (Gallant-Lambert-Vanstone) scalar split.
//
// secp256k1 has the efficiently computable map phi(x, y) = (beta*x, y), which acts on the
// group as multiplication by lambda. A curve carries such an endomorphism (attached by the
// curve configuration) and the GLV multiplier reads it: it splits k into two half-length
// scalars a + b*lambda = k (mod n) and maps the point once.
#include <array>
#include <cstdint>
#include <memory>

#include "crypto/ec/bigint/BigInteger.h"

class IECPoint;

// A map from points to points of the same curve.
class IECPointMap {
public:
    virtual ~IECPointMap() = default;
    virtual std::shared_ptr<IECPoint> Map(const std::shared_ptr<IECPoint>& p) = 0;
};

// A point map that multiplies the X coordinate by a fixed field element.
class IScaleXPointMap : public IECPointMap {};

class IECEndomorphism {
public:
    virtual ~IECEndomorphism() = default;
    virtual std::shared_ptr<IECPointMap> GetPointMap() = 0;
    virtual bool GetHasEfficientPointMap() = 0;
};

class IGlvEndomorphism : public IECEndomorphism {
public:
    // [a, b] with a + b*lambda = k (mod n), both about half the length of n.
    virtual std::array<TBigInteger, 2> DecomposeScalar(const TBigInteger& k) = 0;
};

class IGlvTypeBEndomorphism : public IGlvEndomorphism {};

// The lattice of the split: two short vectors (A + B*lambda = 0 mod n) and the rounding
// constants g1 = round(2^bits * v2B / n), g2 = round(2^bits * -v1B / n).
class IScalarSplitParameters {
public:
    virtual ~IScalarSplitParameters() = default;
    virtual TBigInteger GetG1() const = 0;
    virtual TBigInteger GetG2() const = 0;
    virtual TBigInteger GetV1A() const = 0;
    virtual TBigInteger GetV1B() const = 0;
    virtual TBigInteger GetV2A() const = 0;
    virtual TBigInteger GetV2B() const = 0;
    virtual int32_t GetBits() const = 0;
};

// beta (cube root of unity mod p), lambda (the matching cube root of unity mod n) and
// the split parameters.
class IGlvTypeBParameters {
public:
    virtual ~IGlvTypeBParameters() = default;
    virtual TBigInteger GetLambda() const = 0;
    virtual TBigInteger GetBeta() const = 0;
    virtual std::shared_ptr<IScalarSplitParameters> GetSplitParams() const = 0;
};
