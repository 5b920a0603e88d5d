/*
 * Implements the secure random source. A lazily booted, process-wide state holds a creation
 * counter started from TTimes::NanoTime and a master TSecureRandom over TCryptoApiRandomGenerator.
 * Each default-constructed instance gets a SHA-256 TDigestRandomGenerator seeded with the next
 * counter value and digest-size bytes from the master. All drawing methods reduce to the
 * generator's NextBytes, and integers are built big-endian from those bytes.
 */
#include "crypto/hash/SecureRandom.h"

#include <sys/time.h>
#include <algorithm>
#include <ctime>

#include "crypto/hash/CryptoApiRandomGenerator.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/DigestRandomGenerator.h"
#include "crypto/hash/DigestUtilities.h"
#include "crypto/hash/OSRandom.h"

namespace {

// Class-level state. Created on first use and intentionally never destroyed, so that
// sources held by other static objects stay usable until the very end of the process.
struct TClassState {
    std::mutex FLock;  // guards FCounter
    // Starts at NanoTime() and is only ever pre-incremented, so the first seed used is that value
    // plus one.
    int64_t FCounter = 0;
    ISecureRandomPtr Fmaster;
};

// Published only at the end of the call_once body, so State() never sees it half built.
TClassState* gState = nullptr;
std::once_flag gBootOnce;

constexpr long double FDoubleScale = 18446744073709551616.0L;  // 2^64

// Runs Boot first, so gState is set by the time it is dereferenced.
TClassState& State() {
    TSecureRandom::Boot();
    return *gState;
}

// Days from 0001-01-01 to the given proleptic Gregorian date.
int64_t DaysFromYearOne(int64_t year, int64_t month, int64_t day) {
    static const int cumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t y = year - 1;
    // Counts whole years before year. For 2000-03-01, y is 1999 and this gives 730119 days; adding
    // 59 for the months and one for the leap day gives 730179 in all.
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    days += cumulative[month - 1] + (day - 1);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (leap && month > 2) ++days;
    return days;
}

}  // namespace

int64_t TTimes::NanoTime() {
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    std::time_t secs = tv.tv_sec;
    struct tm local {};
    ::localtime_r(&secs, &local);
    const int64_t days = DaysFromYearOne(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // tm_sec can be 60 in a leap second; clamping it to 59 keeps the minute's milliseconds below
    // 60000.
    const int64_t ms = ((days * 24 + local.tm_hour) * 60 + local.tm_min) * 60000 +
                       int64_t(std::min(local.tm_sec, 59)) * 1000 + tv.tv_usec / 1000;
    // Unsigned, so the final multiplication by 100 wraps modulo 2^64 instead of overflowing a
    // signed value.
    uint64_t v = static_cast<uint64_t>(ms) * 10000u;
    v &= (uint64_t(1) << 62) - 1;
    v *= 100u;
    return static_cast<int64_t>(v);
}

void TSecureRandom::Boot() {
    std::call_once(gBootOnce, [] {
        auto* state = new TClassState();
        state->FCounter = TTimes::NanoTime();
        // The master uses the explicit-generator constructor. The default one calls State(), which
        // would re-enter this call_once from inside itself.
        state->Fmaster = std::make_shared<TSecureRandom>(std::make_shared<TCryptoApiRandomGenerator>());
        TOSRandom::Boot();
        gState = state;
    });
}

int64_t TSecureRandom::NextCounterValue() {
    TClassState& s = State();
    std::lock_guard<std::mutex> guard(s.FLock);
    return ++s.FCounter;
}

int64_t TSecureRandom::PeekCounter() {
    TClassState& s = State();
    std::lock_guard<std::mutex> guard(s.FLock);
    return s.FCounter;
}

IRandomGeneratorPtr TSecureRandom::CreatePrng(const std::string& digestName, bool autoSeed) {
    IDigestPtr digest = TDigestUtilities::GetDigest(digestName);
    auto generator = std::make_shared<TDigestRandomGenerator>(digest);
    if (autoSeed) {
        generator->AddSeedMaterial(NextCounterValue());
        // For "SHA256" this is 32 bytes from the master, wiped after they are mixed in.
        TBytes seed = GetNextBytes(State().Fmaster, digest->GetDigestSize());
        generator->AddSeedMaterial(seed);
        ZeroBytes(seed);
    }
    return generator;
}

ISecureRandomPtr TSecureRandom::Create() { return std::make_shared<TSecureRandom>(); }

ISecureRandomPtr TSecureRandom::Create(IRandomGeneratorPtr generator) {
    return std::make_shared<TSecureRandom>(std::move(generator));
}

TSecureRandom::TSecureRandom() : Fgenerator(CreatePrng("SHA256", true)) {}

TSecureRandom::TSecureRandom(IRandomGeneratorPtr generator) : Fgenerator(std::move(generator)) {
    if (!Fgenerator) throw EArgumentNilCryptoException("Generator Cannot be Nil");
}

TBytes TSecureRandom::GetNextBytes(const ISecureRandomPtr& secureRandom, int32_t length) {
    if (!secureRandom) throw EArgumentNilCryptoException("SecureRandom Cannot be Nil");
    if (length < 0) throw EArgumentOutOfRangeCryptoException("Length Cannot be Negative, \"Length\"");
    TBytes result(static_cast<size_t>(length));
    secureRandom->NextBytes(result);
    return result;
}

TBytes TSecureRandom::GenerateSeed(int32_t length) { return GetNextBytes(State().Fmaster, length); }

void TSecureRandom::SetSeed(const TBytes& seed) { Fgenerator->AddSeedMaterial(seed); }

void TSecureRandom::SetSeed(int64_t seed) { Fgenerator->AddSeedMaterial(seed); }

void TSecureRandom::NextBytes(TBytes& buf) { Fgenerator->NextBytes(buf); }

void TSecureRandom::NextBytes(TBytes& buf, int32_t off, int32_t len) { Fgenerator->NextBytes(buf, off, len); }

int32_t TSecureRandom::NextInt32() {
    TBytes b(4);
    NextBytes(b);
    const uint32_t v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    ZeroBytes(b);
    return static_cast<int32_t>(v);
}

int64_t TSecureRandom::NextInt64() {
    // Each half is cast to uint32_t first, so a negative NextInt32 such as -1 gives 0xFFFFFFFF
    // rather than sign-extending over the high half.
    const uint64_t hi = static_cast<uint32_t>(NextInt32());
    const uint64_t lo = static_cast<uint32_t>(NextInt32());
    return static_cast<int64_t>((hi << 32) | lo);
}

double TSecureRandom::NextDouble() {
    const uint64_t draw = static_cast<uint64_t>(NextInt64());
    // Divides the draw by 2^64. The top draw, 2^64-1, rounds to exactly 1.0 in double, so 1.0 can
    // be returned.
    return static_cast<double>(static_cast<long double>(draw) / FDoubleScale);
}

int32_t TSecureRandom::Next() { return NextInt32() & 0x7FFFFFFF; }

int32_t TSecureRandom::Next(int32_t maxValue) {
    if (maxValue < 0) throw EArgumentOutOfRangeCryptoException("Cannot be Negative  \"maxValue\"");
    if (maxValue < 2) return 0;
    const uint32_t bound = static_cast<uint32_t>(maxValue);
    if ((bound & (bound - 1)) == 0) {
        // A power of two: the top bits of one 31-bit draw.
        const uint64_t r = static_cast<uint32_t>(Next());
        // Scales a 31-bit draw down to its top bits: bound 8 keeps the top three, and r 0x7FFFFFFF
        // gives 7.
        return static_cast<int32_t>((r * bound) >> 31);
    }
    // Uniform: reject draws from the incomplete top range of the 2^31 draws, so every
    // residue is equally likely. At least half of all draws are accepted.
    const uint32_t range = 0x80000000u;
    // For bound 3, 2^31 mod 3 is 2, so limit is 2147483646 and the two draws at or above it are
    // retried.
    const uint32_t limit = range - range % bound;
    for (;;) {
        const uint32_t r = static_cast<uint32_t>(Next());
        if (r < limit) return static_cast<int32_t>(r % bound);
    }
}

int32_t TSecureRandom::Next(int32_t minValue, int32_t maxValue) {
    if (minValue == maxValue) return minValue;
    if (minValue > maxValue) throw EArgumentCryptoException("maxValue Cannot be Less Than minValue");
    // Subtracted as unsigned so the span cannot overflow int32. A span above 2^31-1 wraps negative
    // and falls to the loop below: -2 to 2147483647 is one such case.
    const int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(maxValue) - static_cast<uint32_t>(minValue));
    if (diff > 0) return minValue + Next(diff);
    // The span exceeds the positive range: draw full 32-bit values until one fits.
    for (;;) {
        const int32_t r = NextInt32();
        if (r >= minValue && r < maxValue) return r;
    }
}
