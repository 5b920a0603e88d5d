#pragma once
// Point multipliers: k·P for a point P and an integer k.
#include <memory>

class IECPoint;
class TBigInteger;

class IECMultiplier {
public:
    virtual ~IECMultiplier() = default;
    // k·p for any integer k (negative k negates the result); the result passes the
    // curve-equation check or EArgumentCryptoException "Invalid Result" is raised.
    virtual std::shared_ptr<IECPoint> Multiply(const std::shared_ptr<IECPoint>& p, const TBigInteger& k) = 0;
};

class IAbstractECMultiplier : public virtual IECMultiplier {
public:
    virtual std::shared_ptr<IECPoint> MultiplyPositive(const std::shared_ptr<IECPoint>& p, const TBigInteger& k) = 0;
};

class IFixedPointCombMultiplier : public virtual IAbstractECMultiplier {};
class IGlvMultiplier : public virtual IAbstractECMultiplier {};
class IWNafL2RMultiplier : public virtual IAbstractECMultiplier {};
