/*
 * Validates a start/length window against a byte array and raises EArgumentCryptoException on any
 * failure.
 */
#pragma once
// The offset and length checks shared by the byte generators.
#include <cstdint>

#include "crypto/hash/CryptoExceptions.h"
#include "platform/Bytes.h"

inline void CheckRandomRange(const TBytes& bytes, int32_t start, int32_t len) {
    if (start < 0) throw EArgumentCryptoException("Start Offset Cannot be Negative, \"Start\"");
    if (len < 0) throw EArgumentCryptoException("Length Cannot be Negative, \"Len\"");
    // The sum is widened to 64 bits so start+len cannot overflow: start 2147483647 with len 1
    // gives 2147483648.
    if (static_cast<int64_t>(bytes.size()) < static_cast<int64_t>(start) + len)
        throw EArgumentCryptoException("Byte Array Too Small For Requested Offset and Length");
}
