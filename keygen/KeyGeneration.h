#pragma once
// Making secp256k1 private keys from random material, and rating that material.
//
// A run downloads four 131072-byte blocks (see RandomBlocks.h), joins them into a
// 524288-byte pool, and gives key p (1..K) the p-th 4-combination of the pool's 16
// parts as its material. The material is rated by three statistical tests and stretched
// into a key by random picks, SHA-256 and an iterated HMAC-SHA-256 chain.
//
// These functions are shared with the device path (keys from the hardware generator's
// stream) and with the per-chain key derivation.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/Bytes.h"

class ISecureRandom;

// Length of one downloaded random block and of one key's material.
inline constexpr size_t kRandomBlockSize = 131072;
// Number of blocks of a run.
inline constexpr int kRandomBlockCount = 4;
// Keys of one run: 1 to 999.
inline constexpr int kMinKeyCount = 1;
inline constexpr int kMaxKeyCount = 999;
// Largest rank accepted by CombinePartsByNumber: C(16, 4) - 1.
inline constexpr int kMaxCombinationRank = 1819;

// The four parts (of Length(Parts) div 16 bytes each) of the N-th 4-combination of
// {0..15} in lexicographic order, joined in increasing part order. Rank 0 is
// {0,1,2,3}, rank 1 {0,1,2,4}, rank 1819 {12,13,14,15}. A rank outside 0..1819 raises
// std::out_of_range.
TBytes CombinePartsByNumber(const TBytes& Parts, int N);

// The hardness level of a run of K keys: 3 for 1..10, 2 for 11..100, 1 for 101..999.
// K outside 1..999 raises std::out_of_range.
uint8_t Complication(int K);

// Random picks per key byte (50, 100, 1000) and HMAC iterations (2000, 20000, 200000)
// of a level 1..3; any other level raises std::out_of_range.
int PicksPerByte(uint8_t complication);
int HmacIterations(uint8_t complication);

// Called once per attempt inside PrivGenerate so a user interface can let its message
// queue run; may be empty.
using TPumpMessages = std::function<void()>;

// A 32-byte secp256k1 private key stretched from material (read only) at the given
// level (1..3), with a random source of its own (TSecureRandom::Create()).
// An empty material or a level outside 1..3 raises std::invalid_argument.
TBytes PrivGenerate(const TBytes& material, uint8_t complication, const TPumpMessages& pump = {});
// The same with a given random source (tests inject a deterministic one). Per attempt:
// 32 x picks draws Next(Length(material)), then NextBytes of a 16-byte salt.
TBytes PrivGenerate(const TBytes& material, uint8_t complication, const std::shared_ptr<ISecureRandom>& random,
                    const TPumpMessages& pump = {});

// Shannon entropy in bits per byte (0..8); 0 for an empty buffer.
double EntropyTest(const TBytes& Buffer);
// Mean byte value; 0 for an empty buffer.
double ArithmeticMeanTest(const TBytes& Buffer);
// Correlation of consecutive bytes; 0 for fewer than three bytes or when undefined
// (for instance a buffer of one repeated value).
double SequentialCorrelationTest(const TBytes& Buffer);

// The randomness rate of one material.
struct TRandomnessRate {
    double PercentE = 0;    // |E| / 8 * 100
    double PercentA = 0;    // 100 - |A - 127.5| / 127.5 * 100
    double PercentC = 0;    // 100 - |C| * 50, not below 0
    double MinPercent = 0;  // the smallest of the three, truncated to six decimals
};

// The rate from the three test results E (entropy), A (mean) and C (correlation).
TRandomnessRate RateFromTests(double E, double A, double C);
// Runs the three tests on material and rates it.
TRandomnessRate RateMaterial(const TBytes& material);
// Truncates (toward zero, never rounds) to six decimals: Trunc(x * 1000000) / 1000000.
double TruncateToSixDecimals(double value);

// True when the first 32 bytes (big-endian) are not all zero and are below the
// secp256k1 group order n. A value shorter than 32 bytes raises std::out_of_range.
bool InRangeSecp256k1(const TBytes& Value);

// SHA-256 (FIPS 180-4) of the bytes.
TBytes SHA256Hash(const TBytes& Bytes);
