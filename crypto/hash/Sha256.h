#pragma once
// SHA-256 (FIPS 180-4) on the block-hash framework, with a portable compression and an
// x86 SHA-extensions compression chosen at run time.
#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/hash/HashFramework.h"

class TSHA2_256Base : public TBlockHash {
public:
    explicit TSHA2_256Base(int32_t hashSize);

protected:
    void Finish() override;
    void TransformBlock(const uint8_t* data, int32_t length, int32_t index) override;
    void TransformBlocks(const uint8_t* data, size_t count) override;
    void AssignChainingState(const TBlockHash& other) override;

    std::array<uint32_t, 8> FState{};
};

class TSHA2_256 : public TSHA2_256Base {
public:
    TSHA2_256();
    std::string GetName() const override { return "TSHA2_256"; }
    void Initialize() override;
    IHashPtr Clone() const override;

    // Direct access to the chaining state (used by the HMAC fast path).
    const std::array<uint32_t, 8>& GetState() const { return FState; }

protected:
    void GetResultInto(uint8_t* out) override;
};

// The SHA-256 compression of count 64-byte blocks at data into state.
enum class TSha256Engine { Portable, ShaNi };
void Sha256Compress(uint32_t state[8], const uint8_t* data, size_t count);
void Sha256CompressPortable(uint32_t state[8], const uint8_t* data, size_t count);
// Only valid when Sha256ShaNiAvailable(); throws EAssertionFailure otherwise.
void Sha256CompressShaNi(uint32_t state[8], const uint8_t* data, size_t count);
// Whether this CPU has the SHA extensions (cpuid).
bool Sha256ShaNiAvailable();
TSha256Engine Sha256ActiveEngine();
// Selects the engine used by Sha256Compress (tests force the portable one). Selecting
// ShaNi on a CPU without it throws EAssertionFailure.
void Sha256SelectEngine(TSha256Engine engine);

// One-shot helpers.
TBytes Sha256(const TBytes& data);
TBytes Sha256(const uint8_t* data, size_t length);
void Sha256(const uint8_t* data, size_t length, uint8_t digest[32]);
