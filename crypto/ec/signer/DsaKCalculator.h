#pragma once
// ECDSA nonce calculators: random k, or deterministic k by RFC 6979 section 3.2.
#include <cstdint>
#include <memory>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/signer/HMac.h"
#include "crypto/hash/SecureRandom.h"
#include "platform/Bytes.h"

class IDsaKCalculator {
public:
    virtual ~IDsaKCalculator() = default;
    virtual bool GetIsDeterministic() const = 0;
    virtual void Init(const TBigInteger& n, const ISecureRandomPtr& random) = 0;
    virtual void Init(const TBigInteger& n, const TBigInteger& d, const TBytes& message) = 0;
    virtual TBigInteger NextK() = 0;
};
using IDsaKCalculatorPtr = std::shared_ptr<IDsaKCalculator>;

// k uniformly random in [1, n - 1], drawn afresh at every NextK.
class TRandomDsaKCalculator : public IDsaKCalculator {
public:
    bool GetIsDeterministic() const override { return false; }
    void Init(const TBigInteger& n, const ISecureRandomPtr& random) override;
    // EInvalidOperationCryptoException "Operation not Supported".
    void Init(const TBigInteger& n, const TBigInteger& d, const TBytes& message) override;
    TBigInteger NextK() override;

private:
    TBigInteger Fq;
    ISecureRandomPtr Frandom;
};

// Deterministic k from n, the private scalar d and the message (RFC 6979 with HMAC over
// the given digest).
class THMacDsaKCalculator : public IDsaKCalculator {
public:
    explicit THMacDsaKCalculator(const IDigestPtr& digest);
    ~THMacDsaKCalculator() override;
    THMacDsaKCalculator(const THMacDsaKCalculator&) = delete;
    THMacDsaKCalculator& operator=(const THMacDsaKCalculator&) = delete;

    bool GetIsDeterministic() const override { return true; }
    // EInvalidOperationCryptoException "Operation not Supported".
    void Init(const TBigInteger& n, const ISecureRandomPtr& random) override;
    void Init(const TBigInteger& n, const TBigInteger& d, const TBytes& message) override;
    TBigInteger NextK() override;

private:
    TBigInteger BitsToInt(const TBytes& t) const;

    IMacPtr FhMac;
    TBytes FK;
    TBytes FV;
    TBigInteger Fn;
};
