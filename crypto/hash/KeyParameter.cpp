/*
 * Builds TKeyParameter from a whole key or a slice, copying the bytes in and zeroing them on Clear
 * and on destruction.
 */
#include "crypto/hash/KeyParameter.h"

#include "crypto/hash/CryptoExceptions.h"

TKeyParameter::TKeyParameter(const TBytes& key) {
    if (key.empty()) throw EArgumentNilCryptoException("Key Cannot be Nil");
    Fkey = key;
}

TKeyParameter::TKeyParameter(const TBytes& key, int32_t keyOff, int32_t keyLen) {
    if (key.empty()) throw EArgumentNilCryptoException("Key Cannot be Nil");
    const int64_t size = static_cast<int64_t>(key.size());
    if (keyOff < 0 || keyOff > size) throw EArgumentOutOfRangeCryptoException("Invalid Key OffSet");
    // Bounds are checked in 64 bits: size 10 with offset 4 allows lengths 0..6. An empty key is
    // rejected even when keyLen is 0.
    if (keyLen < 0 || keyLen > size - keyOff) throw EArgumentOutOfRangeCryptoException("Invalid Key Length");
    Fkey.assign(key.begin() + keyOff, key.begin() + keyOff + keyLen);
}

TKeyParameter::~TKeyParameter() { ZeroBytes(Fkey); }

TBytes TKeyParameter::GetKey() const { return Fkey; }

void TKeyParameter::Clear() { ZeroBytes(Fkey); }
