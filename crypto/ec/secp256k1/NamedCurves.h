#pragma once
// The two named-curve registries that yield secp256k1 by name.
//
//  - TCustomNamedCurves: the 8-word curve (TSecP256K1Curve, Jacobian), used for every
//    public key and for EVM signing.
//  - TSecNamedCurves: the big-integer curve (TFpCurve, residue 2^32 + 977,
//    Jacobian-modified), used for Bitcoin signatures.
//
// Both carry the GLV endomorphism and give the same G, n, h = 1 and an empty seed. Each
// entry is built once, on its first request, under the entry's own lock, and every later
// request gets the same record: the same curve object and the same G object, so the
// comb table cached on G is computed once per registry and process. Names are matched
// after conversion to upper case; an unknown name gives nullptr.
#include <memory>
#include <string>
#include <vector>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/curve/ECCurve.h"
#include "platform/Bytes.h"

// Domain parameters of a named curve.
class IX9ECParameters {
public:
    virtual ~IX9ECParameters() = default;
    virtual IECCurvePtr GetCurve() const = 0;
    virtual IECPointPtr GetG() const = 0;
    virtual TBigInteger GetN() const = 0;
    virtual TBigInteger GetH() const = 0;
    virtual TBytes GetSeed() const = 0;
};
using IX9ECParametersPtr = std::shared_ptr<IX9ECParameters>;

class TX9ECParameters : public IX9ECParameters {
public:
    TX9ECParameters(const IECCurvePtr& curve, const IECPointPtr& g, const TBigInteger& n, const TBigInteger& h,
                    const TBytes& seed);
    IECCurvePtr GetCurve() const override { return Fcurve; }
    IECPointPtr GetG() const override { return Fg; }
    TBigInteger GetN() const override { return Fn; }
    TBigInteger GetH() const override { return Fh; }
    TBytes GetSeed() const override { return Fseed; }

private:
    IECCurvePtr Fcurve;
    IECPointPtr Fg;
    TBigInteger Fn;
    TBigInteger Fh;
    TBytes Fseed;
};

class TCustomNamedCurves {
public:
    static IX9ECParametersPtr GetByName(const std::string& name);
    static std::vector<std::string> GetNames();  // {"secp256k1"}
};

class TSecNamedCurves {
public:
    static IX9ECParametersPtr GetByName(const std::string& name);
    static std::vector<std::string> GetNames();  // {"secp256k1"}
};
