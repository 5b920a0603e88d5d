#pragma once
// Zeroing of short-lived scratch memory inside the hash layer: a memset followed by a
// compiler barrier that makes the zeroed bytes observable, so the optimiser keeps it.
// Cheaper than the byte-wise volatile loop of SecureZero for per-block scratch.
#include <cstddef>
#include <cstring>

inline void WipeFast(void* data, size_t size) {
    std::memset(data, 0, size);
    __asm__ __volatile__("" : : "r"(data) : "memory");
}
