/*
 * Defines the functions that KeyGeneration.h declares. The combining, complication, picks,
 * iterations, both PrivGenerate overloads, the secp256k1 range check and SHA256Hash throw
 * std::logic_error on every call. The three randomness tests return 0, RateFromTests and
 * RateMaterial return a value-initialised TRandomnessRate, and TruncateToSixDecimals returns its
 * argument unchanged, so 1.23456789 stays 1.23456789.
 */
#include "app/core/KeyGeneration.h"

#include "crypto/hash/SecureRandom.h"

// Temporary bodies: the real ones follow.
TBytes CombinePartsByNumber(const TBytes&, int) { throw std::logic_error("not implemented yet"); }
uint8_t Complication(int) { throw std::logic_error("not implemented yet"); }
int PicksPerByte(uint8_t) { throw std::logic_error("not implemented yet"); }
int HmacIterations(uint8_t) { throw std::logic_error("not implemented yet"); }
TBytes PrivGenerate(const TBytes&, uint8_t, const TPumpMessages&) { throw std::logic_error("not implemented yet"); }
TBytes PrivGenerate(const TBytes&, uint8_t, const std::shared_ptr<ISecureRandom>&, const TPumpMessages&) {
    throw std::logic_error("not implemented yet");
}
double EntropyTest(const TBytes&) { return 0; }
double ArithmeticMeanTest(const TBytes&) { return 0; }
double SequentialCorrelationTest(const TBytes&) { return 0; }
TRandomnessRate RateFromTests(double, double, double) { return {}; }
TRandomnessRate RateMaterial(const TBytes&) { return {}; }
double TruncateToSixDecimals(double value) { return value; }
bool InRangeSecp256k1(const TBytes&) { throw std::logic_error("not implemented yet"); }
TBytes SHA256Hash(const TBytes&) { throw std::logic_error("not implemented yet"); }
