#pragma once
// Helpers for the random-source tests: an injected OS byte source, a scripted generator
// and an independent model of the SHA-256 hash chain (OpenSSL's SHA-256).
#include <openssl/sha.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>

#include "crypto/hash/RandomGenerator.h"
#include "platform/Entropy.h"

// Installs a byte source for the scope of a test and restores the real one after.
class ScopedEntropySource {
public:
    explicit ScopedEntropySource(zd::EntropySource source) { zd::SetEntropySourceForTesting(std::move(source)); }
    ~ScopedEntropySource() { zd::SetEntropySourceForTesting(nullptr); }
    ScopedEntropySource(const ScopedEntropySource&) = delete;
    ScopedEntropySource& operator=(const ScopedEntropySource&) = delete;
};

// A generator that hands out scripted bytes in order and counts its calls.
class TScriptedGenerator : public IRandomGenerator {
public:
    explicit TScriptedGenerator(std::deque<uint8_t> bytes) : FBytes(std::move(bytes)) {}
    void AddSeedMaterial(const TBytes&) override {}
    void AddSeedMaterial(int64_t) override {}
    void NextBytes(TBytes& bytes) override { NextBytes(bytes, 0, int32_t(bytes.size())); }
    void NextBytes(TBytes& bytes, int32_t start, int32_t len) override {
        ++calls;
        for (int32_t i = 0; i < len; ++i) {
            if (FBytes.empty()) throw std::runtime_error("script exhausted");
            bytes[size_t(start + i)] = FBytes.front();
            FBytes.pop_front();
        }
    }
    // Appends a 32-bit big-endian value, as NextInt32 reads it.
    static void PushInt32(std::deque<uint8_t>& q, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) q.push_back(uint8_t(v >> s));
    }
    int calls = 0;

private:
    std::deque<uint8_t> FBytes;
};

// The hash chain, written from its definition:
//   seeding:  seed := H(material || seed)
//   state:    state := H(LE64(stateCounter++) || state || seed); after every state whose
//             incremented counter is a multiple of 10: seed := H(seed || LE64(seedCounter++))
//   a draw of n bytes takes a fresh state, then further states as needed.
class TChainModel {
public:
    TChainModel() : state(32, 0), seed(32, 0) {}
    static TBytes Le64(int64_t v) {
        TBytes b(8);
        for (int i = 0; i < 8; ++i) b[size_t(i)] = uint8_t(uint64_t(v) >> (8 * i));
        return b;
    }
    static TBytes H(std::initializer_list<TBytes> parts) {
        TBytes joined;
        for (const auto& p : parts) joined.insert(joined.end(), p.begin(), p.end());
        TBytes out(SHA256_DIGEST_LENGTH);
        SHA256(joined.data(), joined.size(), out.data());
        return out;
    }
    void Seed(const TBytes& material) { seed = H({material, seed}); }
    void Seed(int64_t value) { seed = H({Le64(value), seed}); }
    void NextState() {
        state = H({Le64(stateCounter++), state, seed});
        if (stateCounter % 10 == 0) seed = H({seed, Le64(seedCounter++)});
    }
    TBytes Draw(size_t n) {
        TBytes out;
        NextState();
        size_t off = 0;
        while (out.size() < n) {
            if (off == 32) {
                NextState();
                off = 0;
            }
            out.push_back(state[off++]);
        }
        return out;
    }
    TBytes state, seed;
    int64_t stateCounter = 1, seedCounter = 1;
};
