/*
 * Derives 32-byte private keys from random material and rates how random that material is.
 * CombinePartsByNumber picks four of sixteen equal parts of the material by a rank. Complication
 * turns a key count into a level from 1 to 3, and that level sets PicksPerByte and HmacIterations.
 * PrivGenerate XORs randomly picked material bytes, hashes them into an HMAC key and runs a salted
 * PBKDF2-style chain, retrying until the result lies in secp256k1's range. The entropy, mean and
 * correlation tests feed RateFromTests, whose smallest percentage becomes the material's rate.
 */
#include "keygen/KeyGeneration.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "crypto/hash/Hmac.h"
#include "crypto/hash/SecureRandom.h"
#include "crypto/hash/Sha256.h"

namespace {

constexpr int kPartCount = 16;
constexpr int kPartsPerKey = 4;
constexpr size_t kKeySize = 32;
constexpr size_t kSaltSize = 16;

// The secp256k1 group order n, big-endian.
constexpr std::array<uint8_t, 32> kSecp256k1Order = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48,
                                                     0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};

}  // namespace

TBytes CombinePartsByNumber(const TBytes& Parts, int N) {
    if (N < 0 || N > kMaxCombinationRank) throw std::out_of_range("Combination rank out of range");
    // Parts.size() / 16 drops any remainder bytes, and it is 0 when Parts has fewer than 16 bytes.
    const size_t partSize = Parts.size() / kPartCount;

    // Unrank N as a 4-combination of {0..15} in lexicographic order.
    std::array<int, kPartsPerKey> chosen{};
    int k = 0;
    int rank = N;
    // Each value of r either joins the combination, when rank falls below the number of
    // combinations that start with r at slot k, or is skipped and that count is subtracted. With
    // N=0 the result is {0,1,2,3}: 0<455, 0<91, 0<13, 0<1. With N=455, r=0 gives c=455, so rank
    // drops to 0 and the result is {1,2,3,4}.
    for (int r = 0; r < kPartCount && k < kPartsPerKey; ++r) {
        // c = C(15 - r, 3 - k) by a running product.
        int c = 1;
        // Multiplying before dividing keeps every step an exact binomial. When k=3 the loop does
        // not run and c stays 1.
        for (int j = 0; j <= 2 - k; ++j) c = c * (15 - r - j) / (j + 1);
        if (rank < c) {
            chosen[k++] = r;
        } else {
            rank -= c;
        }
    }
    // Slots stay unfilled only when N exceeds the number of combinations.
    if (k != kPartsPerKey) throw std::logic_error("Combination unranking failed");

    TBytes result(kPartsPerKey * partSize);
    for (int i = 0; i < kPartsPerKey; ++i) {
        // Skips memcpy for empty parts, and the result is then empty.
        if (partSize == 0) break;
        std::memcpy(result.data() + i * partSize, Parts.data() + static_cast<size_t>(chosen[i]) * partSize, partSize);
    }
    return result;
}

uint8_t Complication(int K) {
    if (K < kMinKeyCount || K > kMaxKeyCount) throw std::out_of_range("Number of keys must be from 1 to 999");
    // Fewer keys get a harder level: 1–10 keys give 3, 11–100 give 2, and more give 1.
    if (K <= 10) return 3;
    if (K <= 100) return 2;
    return 1;
}

int PicksPerByte(uint8_t complication) {
    switch (complication) {
        case 1: return 50;
        case 2: return 100;
        case 3: return 1000;
        default: throw std::out_of_range("Complication must be 1, 2 or 3");
    }
}

int HmacIterations(uint8_t complication) {
    switch (complication) {
        case 1: return 2000;
        case 2: return 20000;
        case 3: return 200000;
        default: throw std::out_of_range("Complication must be 1, 2 or 3");
    }
}

TBytes PrivGenerate(const TBytes& material, uint8_t complication, const TPumpMessages& pump) {
    return PrivGenerate(material, complication, TSecureRandom::Create(), pump);
}

TBytes PrivGenerate(const TBytes& material, uint8_t complication, const std::shared_ptr<ISecureRandom>& random,
                    const TPumpMessages& pump) {
    if (complication < 1 || complication > 3) throw std::invalid_argument("Complication must be 1, 2 or 3");
    if (material.empty()) throw std::invalid_argument("Random material is empty");
    // Next takes an int32_t bound, so the material length must fit one.
    if (material.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::invalid_argument("Random material is too long");
    if (!random) throw std::invalid_argument("No random source");

    const int picks = PicksPerByte(complication);
    const int iterations = HmacIterations(complication);
    const int32_t length = static_cast<int32_t>(material.size());
    const uint8_t* source = material.data();

    std::array<uint8_t, kKeySize> buffer{}, h{}, u{};
    TBytes salt(kSaltSize);
    TWipeOnExit wipeBuffer(buffer), wipeH(h), wipeU(u);
    TWipeOnExit wipeSalt(salt);
    // Each retry draws new indices and a new salt, so a rejected value is never produced again
    // from the same inputs.
    for (;;) {
        // Each key byte is the XOR of `picks` material bytes at random indices.
        for (size_t i = 0; i < kKeySize; ++i) {
            uint8_t b = 0;
            for (int j = 0; j < picks; ++j) {
                int32_t index = random->Next(length);
                // The source's index is checked before it reads material.
                if (index < 0 || index >= length) throw std::out_of_range("Random index out of range");
                b ^= source[index];
            }
            buffer[i] = b;
        }
        // Lets the caller process pending messages between rounds of the long computation.
        if (pump) pump();

        // H = SHA-256(buffer) is the HMAC key of the chain.
        Sha256(buffer.data(), kKeySize, h.data());
        random->NextBytes(salt);
        if (salt.size() != kSaltSize) throw std::logic_error("Random source returned a wrong salt size");

        // First PBKDF2-HMAC-SHA-256 block over the salt alone (no block index).
        TBytes t(kKeySize);
        {
            THmacSha256 mac(h.data(), kKeySize);
            mac.Compute(salt.data(), salt.size(), u.data());
            std::memcpy(t.data(), u.data(), kKeySize);
            for (int i = 2; i <= iterations; ++i) {
                mac.Compute32(u.data(), u.data());
                for (size_t k = 0; k < kKeySize; ++k) t[k] ^= u[k];
            }
        }
        // A candidate outside 1..n-1 is zeroed and the whole derivation repeats.
        if (InRangeSecp256k1(t)) return t;
        ZeroBytes(t);
    }
}

// Shannon entropy in bits per byte, from 0 to 8. A buffer of one repeated value gives 0, and 256
// distinct bytes give 8. An empty buffer gives 0.
double EntropyTest(const TBytes& Buffer) {
    if (Buffer.empty()) return 0;
    std::array<uint64_t, 256> counts{};
    for (uint8_t b : Buffer) ++counts[b];
    const double length = static_cast<double>(Buffer.size());
    double e = 0;
    for (uint64_t count : counts) {
        if (count == 0) continue;
        double p = static_cast<double>(count) / length;
        e -= p * std::log2(p);
    }
    if (!std::isfinite(e)) return 0;
    return e;
}

// The ideal for uniform bytes is 127.5, and the result lies from 0 to 255.
double ArithmeticMeanTest(const TBytes& Buffer) {
    if (Buffer.empty()) return 0;
    uint64_t sum = 0;
    for (uint8_t b : Buffer) sum += b;
    return static_cast<double>(sum) / static_cast<double>(Buffer.size());
}

// Pearson correlation of each byte with the next, over size-1 pairs. Buffers shorter than 3 bytes
// give 0.
double SequentialCorrelationTest(const TBytes& Buffer) {
    if (Buffer.size() < 3) return 0;
    const size_t pairs = Buffer.size() - 1;
    double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < pairs; ++i) {
        double x = Buffer[i];
        double y = Buffer[i + 1];
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    const double n = static_cast<double>(pairs);
    const double numerator = n * sxy - sx * sy;
    const double product = (n * sxx - sx * sx) * (n * syy - sy * sy);
    // A constant buffer makes the product 0, so the result is 0.
    if (!(product > 0) || !std::isfinite(product)) return 0;  // division by zero or sqrt of < 0
    const double result = numerator / std::sqrt(product);
    return std::isfinite(result) ? result : 0;
}

// Cuts toward zero rather than rounding: 12.3456789 becomes 12.345678 and -0.0000019 becomes 0.
// Non-finite input gives 0.
double TruncateToSixDecimals(double value) {
    if (!std::isfinite(value)) return 0;
    const long double scaled = static_cast<long double>(value) * 1000000.0L;
    // 9.2e18 stays below the int64_t maximum, so the cast cannot overflow.
    if (std::fabs(scaled) >= 9.2e18L) return value;      // beyond a 64-bit integer: nothing to cut
    const int64_t whole = static_cast<int64_t>(scaled);  // truncation toward zero
    return static_cast<double>(static_cast<long double>(whole) / 1000000.0L);
}

// E=8 gives 100, A=127.5 gives 100 and A=0 gives 0. C=0.5 gives 75, and C=2.5 gives -25, which is
// clamped to 0. The smallest of the three, cut to six decimals, is MinPercent.
TRandomnessRate RateFromTests(double E, double A, double C) {
    // Extended precision throughout; each percentage is stored as a double.
    TRandomnessRate rate;
    rate.PercentE = static_cast<double>(std::fabs(static_cast<long double>(E)) / 8.0L * 100.0L);
    rate.PercentA = static_cast<double>(100.0L - std::fabs(static_cast<long double>(A) - 127.5L) / 127.5L * 100.0L);
    long double percentC = 100.0L - std::fabs(static_cast<long double>(C)) * 50.0L;
    rate.PercentC = percentC < 0 ? 0.0 : static_cast<double>(percentC);
    double smallest = rate.PercentE;
    if (rate.PercentA < smallest) smallest = rate.PercentA;
    if (rate.PercentC < smallest) smallest = rate.PercentC;
    rate.MinPercent = TruncateToSixDecimals(smallest);
    return rate;
}

TRandomnessRate RateMaterial(const TBytes& material) {
    return RateFromTests(EntropyTest(material), ArithmeticMeanTest(material), SequentialCorrelationTest(material));
}

// Reads the first 32 bytes as big-endian and accepts 1 ≤ value < n. Inputs shorter than 32 bytes
// throw.
bool InRangeSecp256k1(const TBytes& Value) {
    if (Value.size() < 32) throw std::out_of_range("Value must be at least 32 bytes long");
    bool allZero = true;
    for (size_t i = 0; i < 32; ++i) {
        if (Value[i] != 0) {
            allZero = false;
            break;
        }
    }
    if (allZero) return false;
    for (size_t i = 0; i < 32; ++i) {
        // The first differing byte decides the order.
        if (Value[i] != kSecp256k1Order[i]) return Value[i] < kSecp256k1Order[i];
    }
    return false;  // equal to n
}

// Hashes the whole buffer with SHA-256 and returns the 32-byte digest.
TBytes SHA256Hash(const TBytes& Bytes) { return Sha256(Bytes); }
