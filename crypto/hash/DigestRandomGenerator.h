#pragma once
// A hash-chain generator: state := H(LE64(counter) || state || seed) per 32 output bytes,
// with the seed cycled every ten states. Seeding and drawing are serialised by a lock
// owned by the instance; state and seed are wiped when the generator goes.
#include <cstdint>
#include <mutex>

#include "crypto/hash/Digest.h"
#include "crypto/hash/RandomGenerator.h"

class IDigestRandomGenerator : public IRandomGenerator {};

class TDigestRandomGenerator : public IDigestRandomGenerator {
public:
    // Keeps digest (SHA-256 in every use); state and seed start as zero bytes of its size.
    explicit TDigestRandomGenerator(IDigestPtr digest);
    ~TDigestRandomGenerator() override;
    TDigestRandomGenerator(const TDigestRandomGenerator&) = delete;
    TDigestRandomGenerator& operator=(const TDigestRandomGenerator&) = delete;

    // seed := H(bytes || seed).
    void AddSeedMaterial(const TBytes& seed) override;
    // seed := H(LE64(value) || seed).
    void AddSeedMaterial(int64_t seed) override;
    void NextBytes(TBytes& bytes) override;
    // Every call advances the state at least once, even for len 0. start and len are
    // checked against the array before anything changes.
    void NextBytes(TBytes& bytes, int32_t start, int32_t len) override;

private:
    static constexpr int64_t kCycleCount = 10;

    void DigestAddCounter(int64_t value);
    void DigestUpdate(const TBytes& input);
    void DigestDoFinal(TBytes& result);
    void CycleSeed();
    void GenerateState();

    std::mutex FLock;
    int64_t FstateCounter = 1;
    int64_t FseedCounter = 1;
    IDigestPtr Fdigest;
    TBytes Fstate;
    TBytes Fseed;
    TBytes FcounterBytes = TBytes(8);  // LE64 encoding of a counter, reused per state
};
