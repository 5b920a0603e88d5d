/*
 * Layers the signer interface. IDsa covers the name, Init, signing and verification, and IDsaExt
 * adds the group order. IECDsaSigner exposes the steps that TECDsaSigner's signing and
 * verification call, as virtual hooks a subclass can replace. TECDsaSigner keeps the nonce
 * calculator, the key and the random source as protected state that Init sets and the signing and
 * verification calls read.
 */
#pragma once
// ECDSA (SEC 1, 4.1.3) with a pluggable nonce calculator. s is returned as computed
// (not normalised to the lower half of the order).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/signer/DsaKCalculator.h"
#include "crypto/ec/signer/ECKeyParameters.h"
#include "crypto/hash/KeyParameter.h"
#include "crypto/hash/SecureRandom.h"
#include "platform/Bytes.h"

// Forward declarations are enough here because these types appear only inside shared_ptr.
class IECFieldElement;
class IECMultiplier;
class IECPoint;

class IDsa {
public:
    virtual ~IDsa() = default;
    virtual std::string GetAlgorithmName() const = 0;
    virtual void Init(bool forSigning, const ICipherParametersPtr& parameters) = 0;
    // [r, s] over the message hash.
    virtual std::array<TBigInteger, 2> GenerateSignature(const TBytes& message) = 0;
    virtual bool VerifySignature(const TBytes& message, const TBigInteger& r, const TBigInteger& s) = 0;
};

class IDsaExt : public IDsa {
public:
    virtual TBigInteger GetOrder() const = 0;
};

class IECDsaSigner : public IDsaExt {
public:
    // Turns the hash into the integer e by keeping its leftmost bitlen(n) bits.
    virtual TBigInteger CalculateE(const TBigInteger& n, const TBytes& message) const = 0;
    virtual std::shared_ptr<IECMultiplier> CreateBasePointMultiplier() const = 0;
    // Returns the value that x is multiplied by in the point's stored X, or null when none
    // applies.
    virtual std::shared_ptr<IECFieldElement> GetDenominator(int32_t coordinateSystem,
                                                            const std::shared_ptr<IECPoint>& p) const = 0;
    // Returns null when no source is needed; otherwise it returns provided, or a new source when
    // provided is null.
    virtual ISecureRandomPtr InitSecureRandom(bool needed, const ISecureRandomPtr& provided) const = 0;
};
using IECDsaSignerPtr = std::shared_ptr<IECDsaSigner>;

class TECDsaSigner : public IECDsaSigner {
public:
    // Random nonces (a new TRandomDsaKCalculator).
    TECDsaSigner();
    // The calculator decides both how k is produced and whether Init keeps a random source.
    explicit TECDsaSigner(const IDsaKCalculatorPtr& kCalculator);

    TBigInteger GetOrder() const override;
    std::string GetAlgorithmName() const override { return "ECDSA"; }
    TBigInteger CalculateE(const TBigInteger& n, const TBytes& message) const override;
    std::shared_ptr<IECMultiplier> CreateBasePointMultiplier() const override;
    std::shared_ptr<IECFieldElement> GetDenominator(int32_t coordinateSystem,
                                                    const std::shared_ptr<IECPoint>& p) const override;
    ISecureRandomPtr InitSecureRandom(bool needed, const ISecureRandomPtr& provided) const override;
    // Signing needs IECPrivateKeyParameters (optionally wrapped in IParametersWithRandom),
    // verifying IECPublicKeyParameters; EInvalidKeyCryptoException otherwise.
    void Init(bool forSigning, const ICipherParametersPtr& parameters) override;
    // EInvalidOperationCryptoException when the signer was not initialised for signing.
    std::array<TBigInteger, 2> GenerateSignature(const TBytes& message) override;
    bool VerifySignature(const TBytes& message, const TBigInteger& r, const TBigInteger& s) override;

protected:
    IDsaKCalculatorPtr FkCalculator;
    // Holds the private key after Init for signing and the public key after Init for verification;
    // it is empty before Init.
    IECKeyParametersPtr Fkey;
    ISecureRandomPtr Frandom;
};
