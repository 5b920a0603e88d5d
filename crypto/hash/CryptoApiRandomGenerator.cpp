/*
 * Hands every request to one IRandomNumberGenerator and ignores seeding; the ranged NextBytes
 * fills the array directly when the range covers all of it.
 */
#include "crypto/hash/CryptoApiRandomGenerator.h"

#include <algorithm>

#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/RandomGeneratorChecks.h"

TCryptoApiRandomGenerator::TCryptoApiRandomGenerator() : FrndProv(TRandomNumberGenerator::CreateRNG()) {}

TCryptoApiRandomGenerator::TCryptoApiRandomGenerator(IRandomNumberGeneratorPtr rng) : FrndProv(std::move(rng)) {
    if (!FrndProv) throw EArgumentNilCryptoException("Random Number Generator Cannot be Nil");
}

void TCryptoApiRandomGenerator::AddSeedMaterial(const TBytes&) {}
void TCryptoApiRandomGenerator::AddSeedMaterial(int64_t) {}

void TCryptoApiRandomGenerator::NextBytes(TBytes& bytes) { FrndProv->GetBytes(bytes); }

void TCryptoApiRandomGenerator::NextBytes(TBytes& bytes, int32_t start, int32_t len) {
    CheckRandomRange(bytes, start, len);
    if (start == 0 && static_cast<size_t>(len) == bytes.size()) {
        FrndProv->GetBytes(bytes);
        return;
    }
    // Otherwise len fresh bytes go to a temporary that is copied into place and then zeroed, so
    // the rest of the array keeps its contents.
    TBytes tmp(static_cast<size_t>(len));
    FrndProv->GetBytes(tmp);
    std::copy(tmp.begin(), tmp.end(), bytes.begin() + start);
    ZeroBytes(tmp);
}
