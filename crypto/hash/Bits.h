#pragma once
#include <cstdint>

class TBits {
public:
    // Leading zero bits of x as an unsigned 32-bit word; 32 for 0.
    static int32_t NumberOfLeadingZeros(uint32_t x);
};
