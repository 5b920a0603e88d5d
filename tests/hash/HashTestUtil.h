#pragma once
// Helpers of the hash tests: hex text, deterministic test data, OpenSSL references and a
// fixture that runs a test on each SHA-256 compression engine.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include "crypto/hash/Sha256.h"
#include "platform/Bytes.h"

inline TBytes Hex(const std::string& hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::invalid_argument("bad hex");
    };
    TBytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    return out;
}

inline std::string ToHex(const TBytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

inline TBytes Ascii(const std::string& text) { return TBytes(text.begin(), text.end()); }

inline TBytes RandomBytes(std::mt19937& rng, size_t n) {
    TBytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Digest of data by OpenSSL's implementation of md (EVP_sha256(), EVP_ripemd160(), ...).
inline TBytes OpenSslDigest(const EVP_MD* md, const TBytes& data) {
    TBytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) != 1)
        throw std::runtime_error("EVP_Digest failed");
    out.resize(len);
    return out;
}

inline TBytes OpenSslHmac(const EVP_MD* md, const TBytes& key, const TBytes& data) {
    TBytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    static const uint8_t empty = 0;
    if (!HMAC(md, key.empty() ? &empty : key.data(), static_cast<int>(key.size()), data.empty() ? &empty : data.data(),
              data.size(), out.data(), &len))
        throw std::runtime_error("HMAC failed");
    out.resize(len);
    return out;
}

// Fixture of tests run once per SHA-256 compression engine (the parameter): selects the
// engine for the test, skips the SHA-extension engine where the CPU lacks it, and puts
// back the engine that was active before.
class Sha256EngineTest : public ::testing::TestWithParam<TSha256Engine> {
protected:
    void SetUp() override {
        previous_ = Sha256ActiveEngine();
        if (GetParam() == TSha256Engine::ShaNi && !Sha256ShaNiAvailable()) GTEST_SKIP() << "CPU has no SHA extensions";
        Sha256SelectEngine(GetParam());
    }
    void TearDown() override { Sha256SelectEngine(previous_); }
    TSha256Engine previous_ = TSha256Engine::Portable;
};
