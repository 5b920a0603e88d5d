#pragma once
// The cryptographically secure random source. Every consumer takes its own instance
// from TSecureRandom::Create(); each instance owns a SHA-256 hash-chain generator seeded
// from a process-wide creation counter and 32 bytes of operating-system entropy.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "crypto/hash/RandomGenerator.h"
#include "platform/Bytes.h"

// Drawing operations of a random source.
class IRandom {
public:
    virtual ~IRandom() = default;
    virtual void NextBytes(TBytes& buf) = 0;
    // A value in [0, 1].
    virtual double NextDouble() = 0;
    // A value in [0, 2^31).
    virtual int32_t Next() = 0;
    // A value in [0, maxValue); 0 for maxValue 0 or 1. Negative maxValue raises.
    virtual int32_t Next(int32_t maxValue) = 0;
    // A value in [minValue, maxValue); minValue when both are equal.
    virtual int32_t Next(int32_t minValue, int32_t maxValue) = 0;
};

class ISecureRandom : public IRandom {
public:
    using IRandom::Next;
    using IRandom::NextBytes;
    // length bytes straight from the operating system (not from this instance).
    virtual TBytes GenerateSeed(int32_t length) = 0;
    virtual void SetSeed(const TBytes& seed) = 0;
    virtual void SetSeed(int64_t seed) = 0;
    virtual void NextBytes(TBytes& buf, int32_t off, int32_t len) = 0;
    virtual int32_t NextInt32() = 0;
    virtual int64_t NextInt64() = 0;
};

using ISecureRandomPtr = std::shared_ptr<ISecureRandom>;

// Clock used for the start value of the creation counter.
class TTimes {
public:
    // Milliseconds from 0001-01-01 00:00:00.000 to the current local date and time,
    // times 10000, low 62 bits kept, times 100 (64-bit wrapping arithmetic).
    static int64_t NanoTime();
};

class TSecureRandom : public ISecureRandom {
public:
    // A new instance over its own freshly seeded SHA-256 hash-chain generator.
    static ISecureRandomPtr Create();
    // An instance over the given generator.
    static ISecureRandomPtr Create(IRandomGeneratorPtr generator);

    // Class start-up: creation counter, master source. Run once at program start;
    // also run lazily by every operation that needs it. Safe to call repeatedly.
    static void Boot();

    // A new array of length bytes drawn from secureRandom.NextBytes.
    static TBytes GetNextBytes(const ISecureRandomPtr& secureRandom, int32_t length);

    // The current value of the class creation counter (for tests that model the seeding:
    // the next Create() seeds with this value plus one).
    static int64_t PeekCounter();

    // Seeds a new hash-chain generator the way Create() does (used by Create()).
    TSecureRandom();
    explicit TSecureRandom(IRandomGeneratorPtr generator);
    ~TSecureRandom() override = default;

    void NextBytes(TBytes& buf) override;
    void NextBytes(TBytes& buf, int32_t off, int32_t len) override;
    double NextDouble() override;
    int32_t Next() override;
    int32_t Next(int32_t maxValue) override;
    int32_t Next(int32_t minValue, int32_t maxValue) override;
    TBytes GenerateSeed(int32_t length) override;
    void SetSeed(const TBytes& seed) override;
    void SetSeed(int64_t seed) override;
    int32_t NextInt32() override;
    int64_t NextInt64() override;

private:
    static int64_t NextCounterValue();
    static IRandomGeneratorPtr CreatePrng(const std::string& digestName, bool autoSeed);

    IRandomGeneratorPtr Fgenerator;
};
