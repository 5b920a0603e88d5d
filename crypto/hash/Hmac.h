#pragma once
// HMAC (RFC 2104) over any IHash, and a fast HMAC-SHA-256 for long chains.
#include <array>
#include <cstdint>
#include <memory>

#include "crypto/hash/HashFramework.h"

class IHMAC : public virtual IHash {
public:
    // Overwrites the stored key with zeros in place (its length stays).
    virtual void Clear() = 0;
    // A copy of the stored key.
    virtual TBytes GetKey() const = 0;
    // Stores a copy of key; takes effect at the next Initialize.
    virtual void SetKey(const TBytes& key) = 0;
};
using IHMACPtr = std::shared_ptr<IHMAC>;

class TSHA2_256;

class THMACNotBuildInAdapter : public THash, public IHMAC {
public:
    // hash itself when it already is an HMAC (key ignored), else a new adapter.
    static IHMACPtr CreateHMAC(const IHashPtr& hash, const TBytes& key);

    // Sizes from underlyingHash (shared, not cloned); not initialised.
    THMACNotBuildInAdapter(IHashPtr underlyingHash, const TBytes& key);
    ~THMACNotBuildInAdapter() override;

    std::string GetName() const override;  // "THMAC(<underlying name>)"
    void Initialize() override;
    void TransformBytes(const TBytes& data, int32_t index, int32_t length) override;
    using THash::TransformBytes;
    IHashResultPtr TransformFinal() override;
    IHashPtr Clone() const override;

    void Clear() override;
    TBytes GetKey() const override;
    void SetKey(const TBytes& key) override;

protected:
    void TransformRaw(const uint8_t* data, size_t length) override;

private:
    void UpdatePads();
    // Builds (or reuses) the saved states of the underlying hash after the inner and the
    // outer pad, so each message costs no pad compression.
    void PrepareSavedStates();
    void InvalidateSavedStates();

    IHashPtr FHash;
    TBytes FOpad;
    TBytes FIpad;
    TBytes FKey;
    // Fast path (block hashes only): the underlying hash's state after ipad / after opad.
    TBlockHash* FBlockHash = nullptr;
    std::shared_ptr<TBlockHash> FInnerStart;
    std::shared_ptr<TBlockHash> FOuterStart;
    bool FSavedValid = false;
};

// HMAC-SHA-256 with the key schedule done once: each MAC then costs the message's own
// compressions plus one for the outer hash (no pad compressions).
class THmacSha256 {
public:
    explicit THmacSha256(const TBytes& key);
    THmacSha256(const uint8_t* key, size_t keyLength);
    ~THmacSha256();
    THmacSha256(const THmacSha256&) = delete;
    THmacSha256& operator=(const THmacSha256&) = delete;

    void Compute(const uint8_t* data, size_t length, uint8_t mac[32]) const;
    TBytes Compute(const TBytes& data) const;
    // MAC of a 32-byte message: exactly two compressions.
    void Compute32(const uint8_t data[32], uint8_t mac[32]) const;

private:
    friend TBytes HmacSha256Chain(const TBytes& key, const TBytes& salt, int32_t iterations);
    // One MAC of 32 bytes into mac through the caller's padded block (bytes 32..63 set up
    // as 0x80, zeros, bit length 768) and state scratch; data and mac may be the same.
    void Round32(uint8_t block[64], uint32_t state[8], const uint8_t* data, uint8_t* mac) const;

    std::array<uint32_t, 8> FInner{};
    std::array<uint32_t, 8> FOuter{};
};

// One-shot HMAC-SHA-256 of data under key.
TBytes HmacSha256(const TBytes& key, const TBytes& data);

// The iterated chain: U1 = HMAC(key, salt), Ui = HMAC(key, U(i-1)), result U1 xor ... xor
// Un (iterations >= 1). This is the first PBKDF2-HMAC-SHA-256 block without the 4-byte
// block index appended to the salt. Throws EArgumentCryptoException for iterations < 1.
TBytes HmacSha256Chain(const TBytes& key, const TBytes& salt, int32_t iterations);
