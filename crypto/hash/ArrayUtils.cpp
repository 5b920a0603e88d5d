/*
 * Static helpers over byte and word vectors: range fills with bound checks, zeroing through
 * SecureZero, plain equality and length-folding equality, zero-padded range copies, a one-byte
 * prepend and a multiplicative hash code. Index preconditions go through ZD_CHECK, which throws
 * EAssertionFailure instead of touching memory out of range.
 */
#include "crypto/hash/ArrayUtils.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "crypto/hash/BaseException.h"
#include "crypto/hash/CryptoExceptions.h"

namespace {

template <typename T>
void FillRange(std::vector<T>& buf, int32_t from, int32_t to, T value) {
    // from == to is allowed and fills nothing; to may equal the size.
    ZD_CHECK(from >= 0 && from <= to && static_cast<size_t>(to) <= buf.size());
    std::fill(buf.begin() + from, buf.begin() + to, value);
}

}  // namespace

bool TArrayUtils::ConstantTimeAreEqual(const TBytes& a, const TBytes& b) {
    // Lengths are folded in, and the loop always covers the whole common length.
    size_t common = std::min(a.size(), b.size());
    // Unequal lengths make diff nonzero, so the result is false even when the common prefix
    // matches. Example: {1,2} and {1,2,3} give diff 2 xor 3 = 1.
    uint64_t diff = static_cast<uint64_t>(a.size()) ^ static_cast<uint64_t>(b.size());
    volatile uint8_t acc = 0;
    uint8_t d = 0;
    for (size_t i = 0; i < common; ++i) d |= static_cast<uint8_t>(a[i] ^ b[i]);
    acc = d;
    return (diff | acc) == 0;
}

void TArrayUtils::Fill(TBytes& buf, int32_t from, int32_t to, uint8_t value) { FillRange(buf, from, to, value); }
void TArrayUtils::Fill(std::vector<uint32_t>& buf, int32_t from, int32_t to, uint32_t value) {
    FillRange(buf, from, to, value);
}
void TArrayUtils::Fill(std::vector<int32_t>& buf, int32_t from, int32_t to, int32_t value) {
    FillRange(buf, from, to, value);
}
void TArrayUtils::Fill(std::vector<uint64_t>& buf, int32_t from, int32_t to, uint64_t value) {
    FillRange(buf, from, to, value);
}

void TArrayUtils::ZeroFill(TBytes& buf) { SecureZero(buf.data(), buf.size()); }
void TArrayUtils::ZeroFill(std::vector<uint32_t>& buf) { SecureZero(buf.data(), buf.size() * sizeof(uint32_t)); }
void TArrayUtils::ZeroFill(std::vector<uint64_t>& buf) { SecureZero(buf.data(), buf.size() * sizeof(uint64_t)); }

bool TArrayUtils::AreEqual(const TBytes& a, const TBytes& b) {
    // An empty vector may have a null data pointer, so memcmp is skipped when both are empty.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool TArrayUtils::AreEqual(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(uint32_t)) == 0);
}

// Empty data has no zero byte, so it gives true.
bool TArrayUtils::NoZeroes(const TBytes& data) { return std::find(data.begin(), data.end(), uint8_t{0}) == data.end(); }

TBytes TArrayUtils::CopyOfRange(const TBytes& data, int32_t from, int32_t to) {
    if (to < from) throw EArgumentCryptoException(std::to_string(from) + " \" > \" " + std::to_string(to));
    ZD_CHECK(from >= 0);
    // Example: 4 bytes of data with from 2 and to 6 give bytes 2 and 3 followed by two zeros; a
    // from at or past the end gives all zeros.
    TBytes out(static_cast<size_t>(to - from), 0);
    if (static_cast<size_t>(from) < data.size()) {
        size_t n = std::min(out.size(), data.size() - static_cast<size_t>(from));
        if (n > 0) std::memcpy(out.data(), data.data() + from, n);
    }
    return out;
}

TBytes TArrayUtils::Prepend(const TBytes& data, uint8_t b) {
    TBytes out;
    out.reserve(data.size() + 1);
    out.push_back(b);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

int32_t TArrayUtils::GetArrayHashCode(const TBytes& data) {
    // Example: {1, 2} starts at h = 3, then h = 3·257 xor 2 = 769, then 769·257 xor 1 = 197632.
    // The multiplication wraps modulo 2^32.
    uint32_t h = static_cast<uint32_t>(data.size()) + 1;
    for (size_t i = data.size(); i-- > 0;) h = (h * 257u) ^ data[i];
    return static_cast<int32_t>(h);
}

int32_t TArrayUtils::GetArrayHashCode(const std::vector<uint32_t>& data) {
    uint32_t h = static_cast<uint32_t>(data.size()) + 1;
    for (size_t i = data.size(); i-- > 0;) h = (h * 257u) ^ data[i];
    return static_cast<int32_t>(h);
}

int32_t TArrayUtils::GetArrayHashCode(const std::vector<uint32_t>& data, int32_t off, int32_t len) {
    ZD_CHECK(off >= 0 && len >= 0 && static_cast<size_t>(off) + static_cast<size_t>(len) <= data.size());
    return GetArrayHashCode(data.data(), off, len);
}

int32_t TArrayUtils::GetArrayHashCode(const uint32_t* data, int32_t off, int32_t len) {
    // Null data returns 0 before off and len are checked. The pointer form cannot check an upper
    // bound; the vector overloads check it before calling here.
    if (data == nullptr) return 0;
    ZD_CHECK(off >= 0 && len >= 0);
    uint32_t h = static_cast<uint32_t>(len) + 1;
    for (int32_t i = len; i-- > 0;) h = (h * 257u) ^ data[off + i];
    return static_cast<int32_t>(h);
}

int32_t TArrayUtils::GetArrayHashCode(const std::vector<uint64_t>& data, int32_t off, int32_t len) {
    ZD_CHECK(off >= 0 && len >= 0 && static_cast<size_t>(off) + static_cast<size_t>(len) <= data.size());
    return GetArrayHashCode(data.data(), off, len);
}

int32_t TArrayUtils::GetArrayHashCode(const uint64_t* data, int32_t off, int32_t len) {
    if (data == nullptr) return 0;
    ZD_CHECK(off >= 0 && len >= 0);
    // len counts 64-bit elements. Each one folds in its low half and then its high half, so one
    // element takes two steps.
    uint32_t h = static_cast<uint32_t>(len) + 1;
    for (int32_t i = len; i-- > 0;) {
        uint64_t w = data[off + i];
        h = (h * 257u) ^ static_cast<uint32_t>(w);
        h = (h * 257u) ^ static_cast<uint32_t>(w >> 32);
    }
    return static_cast<int32_t>(h);
}
