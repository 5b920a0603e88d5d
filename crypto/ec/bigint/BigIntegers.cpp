// Fixed-length byte arrays of big integers.
#include "crypto/ec/bigint/BigIntegers.h"

#include <algorithm>

#include "crypto/hash/CryptoExceptions.h"

TBytes TBigIntegers::AsUnsignedByteArray(const TBigInteger& n) { return n.ToByteArrayUnsigned(); }

// Example: length 4 and n = 0x01FF give the unsigned bytes 01 FF (count 2), which are copied into
// the last two of four zero bytes to make 00 00 01 FF.
TBytes TBigIntegers::AsUnsignedByteArray(int32_t length, const TBigInteger& n) {
    TBytes bytes = n.ToByteArrayUnsigned();
    const size_t count = bytes.size();
    if (length < 0 || static_cast<size_t>(length) < count)
        throw EArgumentCryptoException("Standard Length Exceeded, \"n\"");
    if (static_cast<size_t>(length) == count) return bytes;
    TBytes out(static_cast<size_t>(length), 0);
    std::copy(bytes.begin(), bytes.end(), out.end() - static_cast<ptrdiff_t>(count));
    return out;
}
