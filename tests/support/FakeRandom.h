#pragma once
// A deterministic ISecureRandom for tests: Next(max) and NextBytes come from a
// splitmix64 sequence; Next(min, max) can be scripted; every call is recorded.
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "crypto/hash/SecureRandom.h"

class TFakeRandom : public ISecureRandom {
public:
    explicit TFakeRandom(uint64_t seed = 1) : state_(seed) {}

    // Values returned by Next(min, max), in order, before falling back to the sequence.
    std::deque<int32_t> scriptedRange;
    // Bytes returned by NextBytes, one entry a call, before falling back to the sequence.
    std::deque<TBytes> scriptedBytes;

    std::vector<int32_t> nextMaxArgs;      // every Next(max) argument
    std::vector<size_t> nextBytesLengths;  // every NextBytes length

    uint64_t Raw() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    void NextBytes(TBytes& buf) override {
        nextBytesLengths.push_back(buf.size());
        if (!scriptedBytes.empty()) {
            TBytes next = scriptedBytes.front();
            scriptedBytes.pop_front();
            if (next.size() != buf.size()) throw std::logic_error("scripted bytes of another length");
            buf = next;
            return;
        }
        for (auto& b : buf) b = static_cast<uint8_t>(Raw());
    }
    double NextDouble() override { return static_cast<double>(Raw() >> 11) / 9007199254740992.0; }
    int32_t Next() override { return static_cast<int32_t>(Raw() & 0x7FFFFFFF); }
    int32_t Next(int32_t maxValue) override {
        nextMaxArgs.push_back(maxValue);
        return maxValue <= 1 ? 0 : static_cast<int32_t>(Raw() % static_cast<uint64_t>(maxValue));
    }
    int32_t Next(int32_t minValue, int32_t maxValue) override {
        if (!scriptedRange.empty()) {
            int32_t v = scriptedRange.front();
            scriptedRange.pop_front();
            return v;
        }
        return minValue + Next(maxValue - minValue);
    }
    TBytes GenerateSeed(int32_t length) override {
        TBytes b(static_cast<size_t>(length));
        NextBytes(b);
        return b;
    }
    void SetSeed(const TBytes&) override {}
    void SetSeed(int64_t) override {}
    void NextBytes(TBytes& buf, int32_t off, int32_t len) override {
        for (int32_t i = 0; i < len; ++i) buf[static_cast<size_t>(off + i)] = static_cast<uint8_t>(Raw());
    }
    int32_t NextInt32() override { return static_cast<int32_t>(Raw()); }
    int64_t NextInt64() override { return static_cast<int64_t>(Raw()); }

private:
    uint64_t state_;
};
