#pragma once
// The text scrambler: the outer layer of "H.dat" and of every key-file line. It turns a
// short text into upper-case hexadecimal digits and back. It hides the shape of the text;
// it is not a cipher (there is no key).
//
// A scrambled text is: nine decimal digits of a fresh per-message number R followed by
// the text shifted by the per-message pass (a generator started with R as multiplier),
// the whole then shifted by the fixed pass, each character written as two hex digits.
// A text of n characters gives 2 * (9 + n) digits.
//
// Texts are UTF-8; the scrambler works on their characters, which must have codes below
// 256 (the system only scrambles ASCII). Unscrambled characters come back as UTF-8.
//
// The generators run on 80-bit extended floats with fixed rounding points and a sine of
// our own (only +, -, * on extended values), so the output does not depend on the
// compiler, the optimisation level, the C library or the processor. The constants and
// this arithmetic are part of the file format: tests pin them with golden vectors.
//
// Not re-entrant by design (one unit-wide generator state); calls are serialised by a lock.
#include <cstdint>
#include <stdexcept>
#include <string>

// A character code outside 0..255, a shift that pushes a code past 255, or a negative
// per-message number.
class ERangeCheckError : public std::out_of_range {
public:
    ERangeCheckError() : std::out_of_range("Range check error") {}
};

// A pair of characters that is not a hexadecimal number.
class EConvertError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The scrambler's constants (part of the file format: never change them).
inline constexpr uint32_t FixedPassStart = 2654435761u;
inline constexpr long double FixedPassMultiplier = 48271.31835937512345678L;
inline constexpr uint32_t FixedPassRounds = 29;
inline constexpr uint32_t MessagePassStart = 1618033988u;
inline constexpr uint32_t MessagePassRounds = 17;
inline constexpr float ShiftMultiplier = 7919.4375f;
// Every shift lies in 0..gran-1. Two passes over the highest ASCII code stay below 256:
// 127 + 2 * 63 = 253.
inline constexpr uint32_t gran = 64;

// Replaces text by its scrambled form. Raises ERangeCheckError (text unchanged) for a
// character code of 256 or more, a shift past 255, or text that is not UTF-8.
void SPack(std::string& text);
// Replaces a scrambled form by its text: the empty text for an odd number of digits or a
// prefix that is not a positive number. Raises EConvertError for a pair that is not hex,
// ERangeCheckError for a code out of 0..255 or a negative prefix (text unchanged).
void SUnPack(std::string& text);
// SPack / SUnPack of a copy.
std::string CryptSPack(const std::string& text);
std::string DeCryptSUnPack(const std::string& text);

// The building blocks, on raw character codes (one byte per character, code = byte).
// The fixed pass forwards and backwards over codes.
void String_Pack(std::string& codes);
void String_UnPack(std::string& codes);
// Resets the fixed pass's state to start and runs rounds start-up rounds; returns the
// truncated state (unused).
uint32_t GenCiclNam(uint32_t start, uint32_t rounds);
// Next shift of the fixed pass's generator, below gran.
uint16_t GenP(uint32_t granValue);
// A pseudo-random integer from x1 to x2 (non-cryptographic; the per-message number).
int64_t gen(int64_t x1, int64_t x2);
// Pairs of hex digits (either case) as codes; odd length gives empty; a zero pair gives
// a blank when zeroAsBlank. Raises EConvertError for a pair that is not hex.
std::string HexToStr(const std::string& hex, bool zeroAsBlank);

// The arithmetic itself, exposed for the golden-vector tests.
// |sin(x)| on extended precision (deterministic, only +, -, *).
long double ScramblerAbsSin(long double x);
// SPack with a given per-message number (100001000..999919999 in normal use).
std::string SPackWithNumber(const std::string& text, uint32_t R);
