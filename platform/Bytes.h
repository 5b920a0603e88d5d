#pragma once
// Byte arrays and the wiping of secrets, shared by every layer: SecureZero is the one
// wiping primitive, TWipeOnExit the one holder that wipes a buffer when its scope ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// Overwrites size bytes at data with zero in a way the optimiser cannot drop: a memset,
// then a compiler barrier that makes the zeroed memory observable. Inline, so that the
// per-block scratch of the hash functions is wiped at the cost of a memset.
inline void SecureZero(void* data, size_t size) {
    if (size == 0) return;
    std::memset(data, 0, size);
    __asm__ __volatile__("" : : "r"(data) : "memory");
}

// Overwrites every byte of bytes with zero (the length stays).
inline void ZeroBytes(TBytes& bytes) { SecureZero(bytes.data(), bytes.size()); }

// Overwrites every character of s with '\0' in place, keeping its length, and the unused
// rest of its buffer too (what a longer earlier value left there). std::string never
// shares its buffer, so no other string is touched.
inline void ZeroString(std::string& s) { SecureZero(s.data(), s.capacity()); }

// Overwrites the elements of any contiguous buffer (a string, a byte vector, a
// std::array, a vector of words) with zero bytes; the length stays.
template <class TBuffer>
void WipeBuffer(TBuffer& buffer) {
    SecureZero(std::data(buffer), std::size(buffer) * sizeof(*std::data(buffer)));
}

// Wipes a buffer kept elsewhere when the scope ends, however it ends:
//   std::string password = Ask();
//   TWipeOnExit wipePassword(password);
template <class TBuffer>
class TWipeOnExit {
public:
    explicit TWipeOnExit(TBuffer& buffer) : buffer_(buffer) {}
    ~TWipeOnExit() { WipeBuffer(buffer_); }
    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;

private:
    TBuffer& buffer_;
};
