#pragma once
// Domain parameters (curve, G, n, h, seed) and the EC key parameters built on them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/hash/KeyParameter.h"
#include "platform/Bytes.h"

class IECCurve;
class IECPoint;

class IECDomainParameters {
public:
    virtual ~IECDomainParameters() = default;
    virtual std::shared_ptr<IECCurve> GetCurve() const = 0;
    virtual std::shared_ptr<IECPoint> GetG() const = 0;
    virtual TBigInteger GetN() const = 0;
    virtual TBigInteger GetH() const = 0;
    virtual TBigInteger GetHInv() = 0;
    virtual TBytes GetSeed() const = 0;
    virtual bool Equals(const std::shared_ptr<IECDomainParameters>& other) const = 0;
    virtual int32_t GetHashCode() const = 0;
    virtual TBigInteger ValidatePrivateScalar(const TBigInteger& d) const = 0;
    virtual std::shared_ptr<IECPoint> ValidatePublicPoint(const std::shared_ptr<IECPoint>& q) const = 0;
};
using IECDomainParametersPtr = std::shared_ptr<IECDomainParameters>;

class TECDomainParameters : public IECDomainParameters {
public:
    // Raise EArgumentNilCryptoException "Curve Cannot be Nil", "G Cannot be Nil" or
    // "BigInteger Not Initialized \"n\""; G is validated and stored normalised.
    TECDomainParameters(const std::shared_ptr<IECCurve>& curve, const std::shared_ptr<IECPoint>& G,
                        const TBigInteger& n);
    TECDomainParameters(const std::shared_ptr<IECCurve>& curve, const std::shared_ptr<IECPoint>& G,
                        const TBigInteger& n, const TBigInteger& h);
    TECDomainParameters(const std::shared_ptr<IECCurve>& curve, const std::shared_ptr<IECPoint>& G,
                        const TBigInteger& n, const TBigInteger& h, const TBytes& seed);

    std::shared_ptr<IECCurve> GetCurve() const override { return Fcurve; }
    std::shared_ptr<IECPoint> GetG() const override { return Fg; }
    TBigInteger GetN() const override { return Fn; }
    TBigInteger GetH() const override { return Fh; }
    // h^-1 mod n, computed once under the object's lock.
    TBigInteger GetHInv() override;
    TBytes GetSeed() const override { return Fseed; }
    bool Equals(const std::shared_ptr<IECDomainParameters>& other) const override;
    int32_t GetHashCode() const override;
    // d when 1 <= d <= n - 1; "Scalar Cannot be Nil" / "Scalar is not in the Interval [1, n - 1]".
    TBigInteger ValidatePrivateScalar(const TBigInteger& d) const override;
    std::shared_ptr<IECPoint> ValidatePublicPoint(const std::shared_ptr<IECPoint>& q) const override;

    // q imported onto curve, normalised and checked: "Q Cannot be Nil",
    // "Point at Infinity \"Q\"", "Point Not on Curve \"Q\"".
    static std::shared_ptr<IECPoint> ValidatePublicPoint(const std::shared_ptr<IECCurve>& curve,
                                                         const std::shared_ptr<IECPoint>& q);

private:
    std::mutex FLock;
    std::shared_ptr<IECCurve> Fcurve;
    TBytes Fseed;
    std::shared_ptr<IECPoint> Fg;
    TBigInteger Fn;
    TBigInteger Fh;
    TBigInteger FhInv;
};

class IAsymmetricKeyParameter : public ICipherParameters {
public:
    virtual bool GetIsPrivate() const = 0;
    virtual bool GetPrivateKey() const = 0;
    virtual bool Equals(const std::shared_ptr<IAsymmetricKeyParameter>& other) const = 0;
    virtual int32_t GetHashCode() const = 0;
};

class TAsymmetricKeyParameter : public virtual IAsymmetricKeyParameter {
public:
    explicit TAsymmetricKeyParameter(bool privateKey) : FprivateKey(privateKey) {}
    bool GetIsPrivate() const override { return FprivateKey; }
    bool GetPrivateKey() const override { return FprivateKey; }
    bool Equals(const std::shared_ptr<IAsymmetricKeyParameter>& other) const override;
    int32_t GetHashCode() const override;

protected:
    bool FprivateKey;
};

class IECKeyParameters : public virtual IAsymmetricKeyParameter {
public:
    virtual std::string GetAlgorithmName() const = 0;
    virtual IECDomainParametersPtr GetParameters() const = 0;
    virtual bool Equals(const std::shared_ptr<IECKeyParameters>& other) const = 0;
    using IAsymmetricKeyParameter::Equals;
};
using IECKeyParametersPtr = std::shared_ptr<IECKeyParameters>;

class TECKeyParameters : public TAsymmetricKeyParameter, public virtual IECKeyParameters {
public:
    static const char* const Algorithms[7];

    std::string GetAlgorithmName() const override { return Falgorithm; }
    IECDomainParametersPtr GetParameters() const override { return Fparameters; }
    bool Equals(const std::shared_ptr<IECKeyParameters>& other) const override;
    bool Equals(const std::shared_ptr<IAsymmetricKeyParameter>& other) const override;
    int32_t GetHashCode() const override;

    // The name to store (upper case); EArgumentCryptoException
    // "Unrecognised Algorithm: \" <name>, \"Algorithm" for a name not in the list.
    static std::string VerifyAlgorithmName(const std::string& algorithm);

protected:
    // "Algorithm Cannot be Empty" / "Parameter Cannot be Nil".
    TECKeyParameters(const std::string& algorithm, bool isPrivate, const IECDomainParametersPtr& parameters);

    std::string Falgorithm;
    IECDomainParametersPtr Fparameters;
};

class IECPublicKeyParameters : public virtual IECKeyParameters {
public:
    virtual std::shared_ptr<IECPoint> GetQ() const = 0;
    virtual bool Equals(const std::shared_ptr<IECPublicKeyParameters>& other) const = 0;
    using IECKeyParameters::Equals;
};
using IECPublicKeyParametersPtr = std::shared_ptr<IECPublicKeyParameters>;

class TECPublicKeyParameters : public TECKeyParameters, public virtual IECPublicKeyParameters {
public:
    // q is validated (ValidatePublicPoint) and stored normalised; "Q Cannot be Nil".
    TECPublicKeyParameters(const std::string& algorithm, const std::shared_ptr<IECPoint>& q,
                           const IECDomainParametersPtr& parameters);
    TECPublicKeyParameters(const std::shared_ptr<IECPoint>& q, const IECDomainParametersPtr& parameters);

    std::shared_ptr<IECPoint> GetQ() const override { return Fq; }
    bool Equals(const std::shared_ptr<IECPublicKeyParameters>& other) const override;
    bool Equals(const std::shared_ptr<IECKeyParameters>& other) const override;
    bool Equals(const std::shared_ptr<IAsymmetricKeyParameter>& other) const override;
    int32_t GetHashCode() const override;

private:
    std::shared_ptr<IECPoint> Fq;
};

class IECPrivateKeyParameters : public virtual IECKeyParameters {
public:
    virtual TBigInteger GetD() const = 0;
    virtual bool Equals(const std::shared_ptr<IECPrivateKeyParameters>& other) const = 0;
    using IECKeyParameters::Equals;
};
using IECPrivateKeyParametersPtr = std::shared_ptr<IECPrivateKeyParameters>;

class TECPrivateKeyParameters : public TECKeyParameters, public virtual IECPrivateKeyParameters {
public:
    // "BigInteger Not Initialized \"d\"" for an uninitialised d; d must lie in [1, n - 1].
    TECPrivateKeyParameters(const std::string& algorithm, const TBigInteger& d,
                            const IECDomainParametersPtr& parameters);
    TECPrivateKeyParameters(const TBigInteger& d, const IECDomainParametersPtr& parameters);

    TBigInteger GetD() const override { return Fd; }
    bool Equals(const std::shared_ptr<IECPrivateKeyParameters>& other) const override;
    bool Equals(const std::shared_ptr<IECKeyParameters>& other) const override;
    bool Equals(const std::shared_ptr<IAsymmetricKeyParameter>& other) const override;
    int32_t GetHashCode() const override;

private:
    TBigInteger Fd;
};

class TECKeyPairGenerator {
public:
    // Q = d·G with the fixed-point comb; the result is validated and normalised.
    static IECPublicKeyParametersPtr GetCorrespondingPublicKey(const IECPrivateKeyParametersPtr& privateKey);
};
