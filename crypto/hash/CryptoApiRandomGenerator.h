#pragma once
// A generator that passes every request straight to an operating-system byte source.
#include "crypto/hash/OSRandom.h"
#include "crypto/hash/RandomGenerator.h"

class ICryptoApiRandomGenerator : public IRandomGenerator {};

class TCryptoApiRandomGenerator : public ICryptoApiRandomGenerator {
public:
    // Over a new operating-system byte source.
    TCryptoApiRandomGenerator();
    // Over the given byte source.
    explicit TCryptoApiRandomGenerator(IRandomNumberGeneratorPtr rng);

    // The operating system needs no seed: both forms do nothing.
    void AddSeedMaterial(const TBytes& seed) override;
    void AddSeedMaterial(int64_t seed) override;
    void NextBytes(TBytes& bytes) override;
    // Checks start and len against the array, then fills bytes[start .. start+len).
    void NextBytes(TBytes& bytes, int32_t start, int32_t len) override;

private:
    IRandomNumberGeneratorPtr FrndProv;
};
