// Temporary bodies backed by getrandom(2) so dependants can compile and link; replaced
// by the layered source below shortly.
#include "crypto/hash/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace {
void FillOs(uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t r = ::getrandom(p, n, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
}
}  // namespace

ISecureRandomPtr TSecureRandom::Create() { return std::make_shared<TSecureRandom>(); }
ISecureRandomPtr TSecureRandom::Create(IRandomGeneratorPtr generator) {
    return std::make_shared<TSecureRandom>(std::move(generator));
}
void TSecureRandom::Boot() {}
TBytes TSecureRandom::GetNextBytes(const ISecureRandomPtr& secureRandom, int32_t length) {
    TBytes out(static_cast<size_t>(length));
    secureRandom->NextBytes(out);
    return out;
}
TSecureRandom::TSecureRandom() {}
TSecureRandom::TSecureRandom(IRandomGeneratorPtr generator) : Fgenerator(std::move(generator)) {}
void TSecureRandom::NextBytes(TBytes& buf) { FillOs(buf.data(), buf.size()); }
void TSecureRandom::NextBytes(TBytes& buf, int32_t off, int32_t len) {
    if (off < 0 || len < 0 || static_cast<size_t>(off) + static_cast<size_t>(len) > buf.size())
        throw std::invalid_argument("Byte Array Too Small For Requested Offset and Length");
    FillOs(buf.data() + off, static_cast<size_t>(len));
}
int32_t TSecureRandom::NextInt32() {
    TBytes b(4);
    NextBytes(b);
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) |
                                (uint32_t(b[2]) << 8) | uint32_t(b[3]));
}
int64_t TSecureRandom::NextInt64() {
    uint64_t hi = static_cast<uint32_t>(NextInt32());
    uint64_t lo = static_cast<uint32_t>(NextInt32());
    return static_cast<int64_t>((hi << 32) | lo);
}
double TSecureRandom::NextDouble() {
    return static_cast<double>(static_cast<long double>(static_cast<uint64_t>(NextInt64())) /
                               18446744073709551616.0L);
}
int32_t TSecureRandom::Next() { return NextInt32() & 0x7FFFFFFF; }
int32_t TSecureRandom::Next(int32_t maxValue) {
    if (maxValue < 0) throw std::out_of_range("Cannot be Negative  \"maxValue\"");
    if (maxValue <= 1) return 0;
    const uint32_t m = static_cast<uint32_t>(maxValue);
    const uint32_t limit = 0x80000000u - (0x80000000u % m);
    for (;;) {
        uint32_t r = static_cast<uint32_t>(Next());
        if (r < limit) return static_cast<int32_t>(r % m);
    }
}
int32_t TSecureRandom::Next(int32_t minValue, int32_t maxValue) {
    if (minValue == maxValue) return minValue;
    if (minValue > maxValue) throw std::invalid_argument("maxValue Cannot be Less Than minValue");
    int64_t diff = int64_t(maxValue) - int64_t(minValue);
    if (diff <= 0x7FFFFFFF) return minValue + Next(static_cast<int32_t>(diff));
    for (;;) {
        int32_t r = NextInt32();
        if (r >= minValue && r < maxValue) return r;
    }
}
TBytes TSecureRandom::GenerateSeed(int32_t length) {
    TBytes out(static_cast<size_t>(length));
    FillOs(out.data(), out.size());
    return out;
}
void TSecureRandom::SetSeed(const TBytes&) {}
void TSecureRandom::SetSeed(int64_t) {}
