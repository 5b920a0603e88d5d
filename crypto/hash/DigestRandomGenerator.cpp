/*
 * Implements the hash-chain generator with three private helpers that feed counters and arrays
 * into one shared digest, so the order of BlockUpdate and DoFinal calls in each method decides
 * what is hashed; the public methods hold FLock for their whole sequence.
 */
#include "crypto/hash/DigestRandomGenerator.h"

#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/RandomGeneratorChecks.h"

TDigestRandomGenerator::TDigestRandomGenerator(IDigestPtr digest) : Fdigest(std::move(digest)) {
    if (!Fdigest) throw EArgumentNilCryptoException("Digest Cannot be Nil");
    const size_t size = static_cast<size_t>(Fdigest->GetDigestSize());
    Fstate.assign(size, 0);
    Fseed.assign(size, 0);
}

TDigestRandomGenerator::~TDigestRandomGenerator() {
    ZeroBytes(Fstate);
    ZeroBytes(Fseed);
    ZeroBytes(FcounterBytes);
    SecureZero(&FstateCounter, sizeof FstateCounter);
    SecureZero(&FseedCounter, sizeof FseedCounter);
    if (Fdigest) Fdigest->Reset();
}

void TDigestRandomGenerator::DigestAddCounter(int64_t value) {
    uint64_t v = static_cast<uint64_t>(value);
    // Little-endian: value 1 gives 01 00 00 00 00 00 00 00.
    for (size_t i = 0; i < 8; ++i) FcounterBytes[i] = static_cast<uint8_t>(v >> (8 * i));
    Fdigest->BlockUpdate(FcounterBytes, 0, 8);
}

void TDigestRandomGenerator::DigestUpdate(const TBytes& input) {
    // Empty arrays are skipped rather than passed with length 0.
    if (!input.empty()) Fdigest->BlockUpdate(input, 0, static_cast<int32_t>(input.size()));
}

void TDigestRandomGenerator::DigestDoFinal(TBytes& result) { Fdigest->DoFinal(result, 0); }

void TDigestRandomGenerator::AddSeedMaterial(const TBytes& seed) {
    std::lock_guard<std::mutex> guard(FLock);
    DigestUpdate(seed);
    DigestUpdate(Fseed);
    DigestDoFinal(Fseed);
}

void TDigestRandomGenerator::AddSeedMaterial(int64_t seed) {
    std::lock_guard<std::mutex> guard(FLock);
    DigestAddCounter(seed);
    DigestUpdate(Fseed);
    DigestDoFinal(Fseed);
}

void TDigestRandomGenerator::CycleSeed() {
    DigestUpdate(Fseed);
    // Post-increment: the first cycle hashes counter 1.
    DigestAddCounter(FseedCounter++);
    DigestDoFinal(Fseed);
}

void TDigestRandomGenerator::GenerateState() {
    DigestAddCounter(FstateCounter++);
    DigestUpdate(Fstate);
    DigestUpdate(Fseed);
    DigestDoFinal(Fstate);
    // The check uses the counter after its increment: the state built with counter 9 leaves it at
    // 10 and cycles the seed, and so does every tenth state after that.
    if (FstateCounter % kCycleCount == 0) CycleSeed();
}

void TDigestRandomGenerator::NextBytes(TBytes& bytes) { NextBytes(bytes, 0, static_cast<int32_t>(bytes.size())); }

void TDigestRandomGenerator::NextBytes(TBytes& bytes, int32_t start, int32_t len) {
    CheckRandomRange(bytes, start, len);
    std::lock_guard<std::mutex> guard(FLock);
    GenerateState();
    const int32_t end = start + len;
    size_t stateOff = 0;
    for (int32_t i = start; i < end; ++i) {
        // Refill once all state bytes are used: with a 32-byte state, len 70 takes three states in
        // total.
        if (stateOff == Fstate.size()) {
            GenerateState();
            stateOff = 0;
        }
        bytes[static_cast<size_t>(i)] = Fstate[stateOff++];
    }
}
