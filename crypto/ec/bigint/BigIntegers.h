#pragma once
// Byte arrays of fixed length from big integers.
#include <cstdint>

#include "crypto/ec/bigint/BigInteger.h"
#include "platform/Bytes.h"

class TBigIntegers {
public:
    // n.ToByteArrayUnsigned().
    static TBytes AsUnsignedByteArray(const TBigInteger& n);
    // Exactly length bytes, big-endian, left-padded with zero bytes; raises
    // EArgumentCryptoException "Standard Length Exceeded, "n"" when n needs more.
    static TBytes AsUnsignedByteArray(int32_t length, const TBigInteger& n);
};
