/*
 * Wraps the platform's random-byte call in static helpers. Boot records which entropy sources the
 * platform layer reports. GetBytes turns any failure code into a wiped buffer plus
 * EOSRandomCryptoException, and GetNonZeroBytes builds on GetBytes. TOSRandomNumberGenerator
 * forwards to these statics but rejects empty buffers.
 */
#include "crypto/hash/OSRandom.h"

#include "crypto/hash/CryptoExceptions.h"
#include "platform/Entropy.h"

std::atomic<bool> TOSRandom::FIsGetRandomSupportedOnOS{false};
std::atomic<bool> TOSRandom::FIsDevURandomSupportedOnOS{false};

namespace {
const char* const kOSRandomError = "An Error Occured while generating random data using MS Windows Cryptography API.";
}

void TOSRandom::Boot() {
    const zd::EntropySources found = zd::DetectEntropySources();
    FIsGetRandomSupportedOnOS = found.getrandom;
    FIsDevURandomSupportedOnOS = found.devUrandom;
}

bool TOSRandom::IsGetRandomSupportedOnOS() { return FIsGetRandomSupportedOnOS; }
bool TOSRandom::IsDevURandomSupportedOnOS() { return FIsDevURandomSupportedOnOS; }

int32_t TOSRandom::GenRandomBytes(size_t len, uint8_t* data) {
    const int code = zd::OsRandomBytes(data, len);
    // Any negative code maps to 1, so callers only need to test for non-zero: -5 gives 1, and 7
    // stays 7.
    return code == 0 ? 0 : (code > 0 ? code : 1);
}

void TOSRandom::GetBytes(TBytes& data) {
    if (data.empty()) return;
    if (GenRandomBytes(data.size(), data.data()) != 0) {
        ZeroBytes(data);  // no partial result is left behind
        throw EOSRandomCryptoException(kOSRandomError);
    }
}

void TOSRandom::GetNonZeroBytes(TBytes& data) {
    GetBytes(data);
    // One-byte scratch buffer for the redraws; its last draw is wiped after the loop.
    TBytes fresh(1);
    for (auto& b : data) {
        while (b == 0) {
            GetBytes(fresh);
            b = fresh[0];
        }
    }
    ZeroBytes(fresh);
}

IRandomNumberGeneratorPtr TRandomNumberGenerator::CreateRNG() { return std::make_shared<TOSRandomNumberGenerator>(); }

void TOSRandomNumberGenerator::GetBytes(TBytes& data) {
    // Unlike TOSRandom::GetBytes, which returns quietly on an empty array, this wrapper raises.
    if (data.empty()) throw EArgumentNilCryptoException("Random Number Generator Output Buffer Cannot Be Nil");
    TOSRandom::GetBytes(data);
}

void TOSRandomNumberGenerator::GetNonZeroBytes(TBytes& data) {
    if (data.empty()) throw EArgumentNilCryptoException("Random Number Generator Output Buffer Cannot Be Nil");
    TOSRandom::GetNonZeroBytes(data);
}
