#pragma once
// The digest adapter: an IHash seen as a digest (block update, final into an array).
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/HashFramework.h"

class IDigest {
public:
    virtual ~IDigest() = default;
    virtual std::string GetAlgorithmName() const = 0;
    virtual IHashPtr GetUnderlyingIHash() const = 0;
    virtual int32_t GetDigestSize() const = 0;
    virtual int32_t GetByteLength() const = 0;
    virtual void Update(uint8_t input) = 0;
    virtual void BlockUpdate(const TBytes& input, int32_t inOff, int32_t len) = 0;
    // Writes the digest into output from outOff on and returns its length; raises
    // EDataLengthCryptoException "Output Buffer Too Short" when it does not fit.
    // The digest is ready for the next message afterwards.
    virtual int32_t DoFinal(TBytes& output, int32_t outOff) = 0;
    // The digest as a new array.
    virtual TBytes DoFinal() = 0;
    virtual void Reset() = 0;
    virtual std::shared_ptr<IDigest> Clone() const = 0;
};
using IDigestPtr = std::shared_ptr<IDigest>;

class TDigest : public IDigest {
public:
    // Wraps hash (shared, not copied); initialises it when doInitialize is true.
    TDigest(IHashPtr hash, bool doInitialize);
    static IDigestPtr Create(IHashPtr hash, bool doInitialize);

    // The hash's class name without its first character ("SHA2_256").
    std::string GetAlgorithmName() const override;
    IHashPtr GetUnderlyingIHash() const override;
    int32_t GetDigestSize() const override;
    int32_t GetByteLength() const override;
    void Update(uint8_t input) override;
    void BlockUpdate(const TBytes& input, int32_t inOff, int32_t len) override;
    int32_t DoFinal(TBytes& output, int32_t outOff) override;
    TBytes DoFinal() override;
    void Reset() override;
    // A new digest over a copy of the hash, continuing from its state.
    IDigestPtr Clone() const override;

private:
    IHashPtr FHash;
};
