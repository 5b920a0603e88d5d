#pragma once
// MAC interface and the HMAC wrapper over a digest (drives the RFC 6979 nonces).
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/hash/Digest.h"
#include "crypto/hash/KeyParameter.h"
#include "platform/Bytes.h"

class IHMAC;

class IMac {
public:
    virtual ~IMac() = default;
    // Overwrites the stored key with zeros.
    virtual void Clear() = 0;
    virtual std::string GetAlgorithmName() const = 0;
    virtual int32_t GetMacSize() const = 0;
    virtual void Update(uint8_t input) = 0;
    virtual void BlockUpdate(const TBytes& input, int32_t inOff, int32_t len) = 0;
    // parameters must be an IKeyParameter; its key becomes the MAC key.
    virtual void Init(const ICipherParametersPtr& parameters) = 0;
    // Writes the MAC into output from outOff on and returns its length; raises
    // EDataLengthCryptoException "Output Buffer Too Short" when it does not fit. The MAC
    // is ready for the next message under the same key afterwards.
    virtual int32_t DoFinal(TBytes& output, int32_t outOff) = 0;
    virtual TBytes DoFinal() = 0;
    // Discards the bytes fed since the last Init or DoFinal.
    virtual void Reset() = 0;
};
using IMacPtr = std::shared_ptr<IMac>;

class IHMac : public IMac {
public:
    virtual IDigestPtr GetUnderlyingDigest() const = 0;
};

// HMAC over the digest's own hash object (shared, not cloned).
class THMac : public IHMac {
public:
    explicit THMac(const IDigestPtr& digest);
    ~THMac() override;
    THMac(const THMac&) = delete;
    THMac& operator=(const THMac&) = delete;

    void Clear() override;
    std::string GetAlgorithmName() const override;  // "<digest name>/HMAC"
    int32_t GetMacSize() const override;
    void Update(uint8_t input) override;
    void BlockUpdate(const TBytes& input, int32_t inOff, int32_t len) override;
    void Init(const ICipherParametersPtr& parameters) override;
    int32_t DoFinal(TBytes& output, int32_t outOff) override;
    TBytes DoFinal() override;
    void Reset() override;
    IDigestPtr GetUnderlyingDigest() const override;

private:
    IDigestPtr FDigest;
    std::shared_ptr<IHMAC> FHMAC;
};
