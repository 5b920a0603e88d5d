#pragma once
// Byte generators behind the secure random source: the interface shared by the
// operating-system pass-through generator and the SHA-256 hash-chain generator.
#include <cstdint>
#include <memory>

#include "platform/Bytes.h"

class IRandomGenerator {
public:
    virtual ~IRandomGenerator() = default;
    // Mixes more material into the generator's seed; never makes output repeatable.
    virtual void AddSeedMaterial(const TBytes& seed) = 0;
    virtual void AddSeedMaterial(int64_t seed) = 0;
    // Fills the whole array.
    virtual void NextBytes(TBytes& bytes) = 0;
    // Fills bytes[start .. start+len).
    virtual void NextBytes(TBytes& bytes, int32_t start, int32_t len) = 0;
};

using IRandomGeneratorPtr = std::shared_ptr<IRandomGenerator>;
