#pragma once
// Keccak-256 as submitted to the SHA-3 competition (padding byte 0x01), on the sponge base
// TSHA3 (whose own padding byte is the 0x06 of FIPS 202).
#include <array>
#include <cstdint>

#include "crypto/hash/HashFramework.h"

class TSHA3 : public TBlockHash {
public:
    // Rate (block size) = 200 - 2 * hashSize bytes.
    explicit TSHA3(int32_t hashSize);
    void Initialize() override;

protected:
    void Finish() override;
    void TransformBlock(const uint8_t* data, int32_t length, int32_t index) override;
    void GetResultInto(uint8_t* out) override;
    void AssignChainingState(const TBlockHash& other) override;
    // The domain/padding byte: 0x06 here, 0x01 for Keccak.
    virtual uint8_t GetHashMode() const { return 0x06; }

    std::array<uint64_t, 25> FState{};
};

class TKeccak : public TSHA3 {
public:
    using TSHA3::TSHA3;

protected:
    uint8_t GetHashMode() const override { return 0x01; }
};

class TKeccak_256 : public TKeccak {
public:
    TKeccak_256();
    std::string GetName() const override { return "TKeccak_256"; }
    IHashPtr Clone() const override;
};

// Keccak-f[1600] on 25 lanes.
void KeccakF1600(uint64_t state[25]);
