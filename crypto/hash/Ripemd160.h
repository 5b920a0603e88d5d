/*
 * Defines TMDBase, a TBlockHash with 64-byte blocks whose chaining state is a vector of 32-bit
 * words written out little-endian, and TRIPEMD160 on top of it with five words and a 20-byte
 * result.
 */
#pragma once
// RIPEMD-160 on the block-hash framework (MD4-family base TMDBase).
#include <cstdint>
#include <vector>

#include "crypto/hash/HashFramework.h"

class TMDBase : public TBlockHash {
public:
    TMDBase(int32_t stateLength, int32_t hashSize);
    void Initialize() override;

protected:
    void Finish() override;
    void GetResultInto(uint8_t* out) override;
    void AssignChainingState(const TBlockHash& other) override;

    // Chaining words; the constructor fixes their count, and GetResultInto writes four bytes per
    // word.
    std::vector<uint32_t> FState;
};

class TRIPEMD160 : public TMDBase {
public:
    TRIPEMD160();
    std::string GetName() const override { return "TRIPEMD160"; }
    void Initialize() override;
    IHashPtr Clone() const override;

protected:
    void TransformBlock(const uint8_t* data, int32_t length, int32_t index) override;
};
