// The text scrambler: shapes, round trips, errors, and golden vectors that pin the
// stored format (constants and arithmetic) against any change of compiler or library.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "security/core/Scrambler.h"

namespace {

bool IsUpperHex(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// The hex form of the fixed pass applied to codes (to build damaged inputs).
std::string FixedPassHex(std::string codes) {
    String_Pack(codes);
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (char c : codes) {
        auto b = static_cast<uint8_t>(c);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

}  // namespace

TEST(Scrambler, EmptyTextGivesEighteenDigitsAndComesBack) {
    std::string text;
    SPack(text);
    EXPECT_EQ(text.size(), 18u);
    EXPECT_TRUE(IsUpperHex(text));
    SUnPack(text);
    EXPECT_EQ(text, "");
}

TEST(Scrambler, RandomAsciiTextsRoundTripWithTheirOwnNumbers) {
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> length(0, 300), code(32, 126);
    for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<size_t>(length(rng)), ' ');
        for (char& c : text) c = static_cast<char>(code(rng));
        if (round % 7 == 0) text += "\r\n#";
        std::string packed = CryptSPack(text);
        ASSERT_EQ(packed.size(), 2 * (9 + text.size()));
        ASSERT_TRUE(IsUpperHex(packed));
        ASSERT_EQ(DeCryptSUnPack(packed), text);
    }
}

TEST(Scrambler, SameTextTwiceGivesDifferentFormsOfTheSameText) {
    const std::string text = "ABCDEF0123456789#2026.12.14 10:11:12:345#99,912345";
    std::set<std::string> forms;
    for (int i = 0; i < 8; ++i) {
        std::string packed = CryptSPack(text);
        EXPECT_EQ(DeCryptSUnPack(packed), text);
        forms.insert(packed);
    }
    EXPECT_GT(forms.size(), 1u);
}

TEST(Scrambler, LowerCaseDigitsAreAccepted) {
    std::string packed = CryptSPack("Hello, key file");
    std::string lower;
    for (char c : packed) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(DeCryptSUnPack(lower), "Hello, key file");
}

TEST(Scrambler, MalformedInputs) {
    // Odd length: empty, no error.
    EXPECT_EQ(DeCryptSUnPack("ABC"), "");
    EXPECT_EQ(HexToStr("ABC", true), "");
    // A pair that is not hex: conversion error.
    EXPECT_THROW(DeCryptSUnPack("0G"), EConvertError);
    EXPECT_THROW(DeCryptSUnPack("00112233445566778899AABBCCDDEEFFG0"), EConvertError);
    // Prefix that is zero, not a number, or too short: empty text.
    EXPECT_EQ(DeCryptSUnPack(FixedPassHex("000000000HELLO")), "");
    EXPECT_EQ(DeCryptSUnPack(FixedPassHex("12345678XHELLO")), "");
    EXPECT_EQ(DeCryptSUnPack(FixedPassHex("12345")), "");
    EXPECT_EQ(DeCryptSUnPack(""), "");
    // A negative prefix: range-check error.
    EXPECT_THROW(DeCryptSUnPack(FixedPassHex("-12345678HELLO")), ERangeCheckError);
    // Zero pairs read as blanks when asked.
    EXPECT_EQ(HexToStr("0041", true), " A");
    EXPECT_EQ(HexToStr("0041", false), std::string("\0A", 2));
}

TEST(Scrambler, CodesOutsideTheRangeRaiseAndLeaveTheTextUnchanged) {
    for (std::string text : {std::string("price \xC4\x80"),            // U+0100
                             std::string("\xE2\x82\xAC 5"),            // U+20AC
                             std::string("bad \xFF utf-8"),            // not UTF-8
                             std::string(40, '\x7F') + "\xC3\xBF"}) {  // U+00FF overflows
        std::string copy = text;
        EXPECT_THROW(SPack(copy), ERangeCheckError) << text;
        EXPECT_EQ(copy, text);
    }
    // A code the unpacking pass pushes below zero raises as well: a first code of 1 lies
    // below the fixed pass's first shift.
    EXPECT_THROW(DeCryptSUnPack(std::string(200, '0').replace(1, 1, "1")), ERangeCheckError);
}

TEST(Scrambler, ShiftsCoverTheirWholeRange) {
    GenCiclNam(FixedPassStart, FixedPassRounds);
    std::set<uint16_t> seen;
    for (int i = 0; i < 20000; ++i) {
        uint16_t shift = GenP(gran);
        ASSERT_LT(shift, gran);
        seen.insert(shift);
    }
    EXPECT_EQ(seen.size(), gran);
}

TEST(Scrambler, PerMessageNumbersHaveNineDigits) {
    for (int i = 0; i < 2000; ++i) {
        int64_t a = gen(10000, 99999), b = gen(1000, 9999);
        ASSERT_GE(a, 10000);
        ASSERT_LE(a, 99999);
        ASSERT_GE(b, 1000);
        ASSERT_LE(b, 9999);
    }
}

// Golden vectors: the stored format. If one of these changes, files written earlier can
// no longer be read; fix the arithmetic, never the vector.
struct TGolden {
    const char* text;
    uint32_t R;
    const char* packed;
};

static const TGolden kGolden[] = {
#include "scrambler_golden.inc"
};

TEST(Scrambler, GoldenVectors) {
    for (const TGolden& g : kGolden) {
        EXPECT_EQ(SPackWithNumber(g.text, g.R), g.packed) << g.text << " / " << g.R;
        EXPECT_EQ(DeCryptSUnPack(g.packed), g.text) << g.packed;
    }
}

#if defined(__x86_64__) || defined(__i386__)
TEST(Scrambler, GoldenVectorsHoldUnderAnotherControlWord) {
    // A library that switched the x87 unit to double precision and rounding toward zero
    // must not change the format.
    uint16_t saved = 0;
    asm volatile("fnstcw %0" : "=m"(saved));
    uint16_t hostile = static_cast<uint16_t>((saved & ~0x0F00u) | 0x0E00u);
    asm volatile("fldcw %0" : : "m"(hostile));
    std::vector<std::string> packed, unpacked;
    for (const TGolden& g : kGolden) {
        packed.push_back(SPackWithNumber(g.text, g.R));
        unpacked.push_back(DeCryptSUnPack(g.packed));
    }
    uint16_t after = 0;
    asm volatile("fnstcw %0" : "=m"(after));
    asm volatile("fldcw %0" : : "m"(saved));
    EXPECT_EQ(after, hostile);  // the caller's control word is restored
    for (size_t i = 0; i < packed.size(); ++i) {
        EXPECT_EQ(packed[i], kGolden[i].packed);
        EXPECT_EQ(unpacked[i], kGolden[i].text);
    }
}
#endif

TEST(Scrambler, GoldenSine) {
    // |sin| of the extended-precision generator at a few points, bit for bit, and close
    // to the true sine.
    struct {
        long double x;
        long double expected;
    } cases[] = {
#include "sine_golden.inc"
    };
    for (const auto& c : cases) {
        long double got = ScramblerAbsSin(c.x);
        EXPECT_EQ(got, c.expected) << static_cast<double>(c.x);
        EXPECT_NEAR(static_cast<double>(got), std::fabs(std::sin(static_cast<double>(c.x))), 1e-9);
    }
}
