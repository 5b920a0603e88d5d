/*
 * Counts leading zero bits by a binary search over halves.
 */
#include "crypto/hash/Bits.h"

int32_t TBits::NumberOfLeadingZeros(uint32_t x) {
    // Halving search without a loop: 16, 8, 4, 2 and 1 bits.
    if (x == 0) return 32;
    int32_t n = 1;
    if ((x >> 16) == 0) {
        n += 16;
        x <<= 16;
    }
    if ((x >> 24) == 0) {
        n += 8;
        x <<= 8;
    }
    if ((x >> 28) == 0) {
        n += 4;
        x <<= 4;
    }
    if ((x >> 30) == 0) {
        n += 2;
        x <<= 2;
    }
    // n starts at 1, and a set top bit takes it back off: 0x80000000 gives 0.
    n -= static_cast<int32_t>(x >> 31);
    return n;
}
