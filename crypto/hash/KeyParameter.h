#pragma once
// Cipher parameters: the common marker interface, the symmetric key holder and the
// wrapper that pairs parameters with a random source.
#include <cstdint>
#include <memory>

#include "platform/Bytes.h"

class ISecureRandom;

// Marker for anything that can be handed to a cipher's or signer's Init.
class ICipherParameters {
public:
    virtual ~ICipherParameters() = default;
};

using ICipherParametersPtr = std::shared_ptr<ICipherParameters>;

class IKeyParameter : public ICipherParameters {
public:
    // A fresh copy of the held key.
    virtual TBytes GetKey() const = 0;
    // Overwrites the held key with zeros.
    virtual void Clear() = 0;
};

using IKeyParameterPtr = std::shared_ptr<IKeyParameter>;

// Holds a copy of a symmetric key and wipes it when cleared or destroyed.
class TKeyParameter : public IKeyParameter {
public:
    // Raises EArgumentNilCryptoException "Key Cannot be Nil" for an empty key.
    explicit TKeyParameter(const TBytes& key);
    // Copies keyLen bytes from keyOff; "Invalid Key OffSet" / "Invalid Key Length" on bad ranges.
    TKeyParameter(const TBytes& key, int32_t keyOff, int32_t keyLen);
    ~TKeyParameter() override;
    TKeyParameter(const TKeyParameter&) = delete;
    TKeyParameter& operator=(const TKeyParameter&) = delete;

    TBytes GetKey() const override;
    void Clear() override;

private:
    TBytes Fkey;
};

// Parameters together with the random source an operation should draw from.
class IParametersWithRandom : public ICipherParameters {
public:
    virtual std::shared_ptr<ISecureRandom> GetRandom() const = 0;
    virtual ICipherParametersPtr GetParameters() const = 0;
};

using IParametersWithRandomPtr = std::shared_ptr<IParametersWithRandom>;

class TParametersWithRandom : public IParametersWithRandom {
public:
    TParametersWithRandom(ICipherParametersPtr parameters, std::shared_ptr<ISecureRandom> random)
        : Fparameters(std::move(parameters)), Frandom(std::move(random)) {}
    std::shared_ptr<ISecureRandom> GetRandom() const override { return Frandom; }
    ICipherParametersPtr GetParameters() const override { return Fparameters; }

private:
    ICipherParametersPtr Fparameters;
    std::shared_ptr<ISecureRandom> Frandom;
};
