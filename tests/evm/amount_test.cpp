// The amount type: parsing, printing, exact double conversion in both rounding modes,
// arithmetic and the process-wide mode with its test reset.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "chains/evm/BigAmount.h"

using evm::EBigAmountConvertError;
using evm::kMaxAmountTextLength;
using evm::TBigAmount;
using evm::TRoundingMode;

namespace evm {
// Readable failures.
void PrintTo(const TBigAmount& v, std::ostream* os) { *os << v.ToString(); }
}  // namespace evm

namespace {

// Fixture that resets the process-wide rounding mode both before and after each test, so a test
// that switches to Round cannot leak that mode into the next test. TearDown still runs after a
// failed ASSERT.
class Amount : public ::testing::Test {
protected:
    void SetUp() override { TBigAmount::ResetRoundingModeForTests(); }
    void TearDown() override { TBigAmount::ResetRoundingModeForTests(); }
};

// Shorthand for Parse. The refusal tests rely on Parse throwing EBigAmountConvertError instead of
// returning a partial or zero value.
TBigAmount P(const std::string& s) { return TBigAmount::Parse(s); }

}  // namespace

// ToString prints signed decimal. ToHex prints upper-case digits with no prefix, no leading zeros
// and a leading minus, e.g. "0x01" gives "1" and "-15" gives "-F". The prefixes "0x", "0X" and "$"
// are all accepted, and a minus may precede them.
TEST_F(Amount, ParsesDecimalAndPrefixedHexAndPrintsUpperCaseHex) {
    struct Case {
        const char* text;
        const char* decimal;
        const char* hex;
    };
    const Case cases[] = {
        {"0", "0", "0"},
        {"1", "1", "1"},
        {"-15", "-15", "-F"},
        {"0x0", "0", "0"},
        {"0x01", "1", "1"},
        {"0X3e8", "1000", "3E8"},
        {"$ff", "255", "FF"},
        {"-0x10", "-16", "-10"},
        {"1000000000000000000", "1000000000000000000", "DE0B6B3A7640000"},
        {"0x16345785d8a0000", "100000000000000000", "16345785D8A0000"},
        // Above 2^64.
        {"340282366920938463463374607431768211457", "340282366920938463463374607431768211457",
         "100000000000000000000000000000001"},
    };
    for (const Case& c : cases) {
        TBigAmount v = P(c.text);
        EXPECT_EQ(v.ToString(), c.decimal) << c.text;
        EXPECT_EQ(v.ToHex(), c.hex) << c.text;
    }
}

TEST_F(Amount, RefusesTextThatIsNotANumber) {
    // Covers empty text, a sign or prefix alone, an explicit plus, surrounding spaces, trailing
    // letters, a non-hex digit, a fraction, an exponent and arbitrary prose.
    for (const char* bad :
         {"", "-", "0x", "$", "+1", " 1", "1 ", "12a", "0xfg", "1.5", "1e3", "Max rate limit reached"}) {
        EXPECT_THROW(P(bad), EBigAmountConvertError) << bad;
    }
}

// Conversion costs the square of the length: text far beyond any amount is refused first,
// with a short message (not the text itself), and the longest accepted text still converts.
TEST_F(Amount, RefusesTextFarBeyondAnyAmount) {
    // One decimal digit over the limit, and a hex text of 4u << 20 = 4194304 digits. The catch
    // checks that the message stays under 80 characters, so it cannot contain the rejected text.
    for (const std::string& text : {std::string(kMaxAmountTextLength + 1, '9'), "0x" + std::string(4u << 20, 'f')}) {
        try {
            P(text);
            ADD_FAILURE() << "accepted " << text.size() << " characters";
        } catch (const EBigAmountConvertError& error) {
            EXPECT_LT(std::string(error.what()).size(), 80u);
        }
    }
    // The hex case is exactly kMaxAmountTextLength characters long when the "0x" is counted, and
    // every one of its digits survives into ToHex.
    EXPECT_EQ(P(std::string(kMaxAmountTextLength, '0')).ToString(), "0");
    EXPECT_EQ(P("0x" + std::string(kMaxAmountTextLength - 2, 'f')).ToHex(), std::string(kMaxAmountTextLength - 2, 'F'));
}

// Infinite prints as 64 F digits, which is 2^256 - 1. Adding one yields exactly 2^256, so Add
// neither wraps nor saturates at 256 bits.
TEST_F(Amount, InfiniteIsTwoToThe256MinusOne) {
    TBigAmount inf = TBigAmount::Infinite();
    EXPECT_EQ(inf.ToHex(), std::string(64, 'F'));
    EXPECT_EQ(inf.Add(TBigAmount::FromInt(1)).ToBigInteger(), TBigInteger::One().ShiftLeft(256));
}

TEST_F(Amount, FromDoubleTruncatesUntilRoundingIsSwitchedOn) {
    EXPECT_EQ(TBigAmount::GetRoundingMode(), TRoundingMode::Truncate);
    struct Case {
        double value;
        int64_t truncated;
        int64_t rounded;  // nearest, an exact half toward zero
    };
    // Truncate cuts toward zero (2.7 -> 2, -0.7 -> 0). Round takes the nearest integer but sends
    // exact halves toward zero (0.5 -> 0, 2.5 -> 2, 3.5 -> 3, -2.5 -> -2), which is not what
    // std::round does.
    const Case cases[] = {
        {0.0, 0, 0},
        {0.4, 0, 0},
        {0.5, 0, 0},
        {0.7, 0, 1},
        {2.5, 2, 2},
        {2.75, 2, 3},
        {2.7, 2, 3},
        {3.5, 3, 3},
        {-2.5, -2, -2},
        {-2.75, -2, -3},
        {-0.7, 0, -1},
        {1e9, 1000000000, 1000000000},
        // Near the last doubles with a fraction: 2^51 + 0.5 and 2^50 + 0.75.
        {2251799813685248.5, 2251799813685248, 2251799813685248},
        {1125899906842624.75, 1125899906842624, 1125899906842625},
    };
    // The last two cases need the exact fraction of the double. Doubles step by 0.5 near 2^51 and
    // by 0.25 near 2^50, so 0.5 and 0.75 are stored exactly.
    for (const Case& c : cases) {
        EXPECT_EQ(TBigAmount::FromDouble(c.value), TBigAmount::FromInt(c.truncated)) << c.value;
    }
    TBigAmount::SetRoundingMode(TRoundingMode::Round);
    for (const Case& c : cases) {
        EXPECT_EQ(TBigAmount::FromDouble(c.value), TBigAmount::FromInt(c.rounded)) << c.value;
    }
    // 2.7 is a value the two modes treat differently, so it confirms that the reset really
    // restored Truncate.
    TBigAmount::ResetRoundingModeForTests();
    EXPECT_EQ(TBigAmount::GetRoundingMode(), TRoundingMode::Truncate);
    EXPECT_EQ(TBigAmount::FromDouble(2.7), TBigAmount::FromInt(2));
}

TEST_F(Amount, LargeDoublesConvertExactlyBothWays) {
    // Values beyond 2^63, where a 64-bit detour would overflow.
    const struct {
        double value;
        const char* decimal;
    } cases[] = {
        {1e30, "1000000000000000019884624838656"},
        {9223372036854775808.0, "9223372036854775808"},    // 2^63
        {18446744073709551616.0, "18446744073709551616"},  // 2^64
        {-1e20, "-100000000000000000000"},
        {1.157920892373162e77, "115792089237316195423570985008687907853269984665640564039457584007913129639936"},
    };
    for (const auto& c : cases) {
        for (TRoundingMode mode : {TRoundingMode::Truncate, TRoundingMode::Round}) {
            TBigAmount::SetRoundingMode(mode);
            TBigAmount v = TBigAmount::FromDouble(c.value);
            EXPECT_EQ(v.ToString(), c.decimal) << c.value;
            EXPECT_EQ(v.ToDouble(), c.value) << c.value;
        }
    }
    EXPECT_THROW(TBigAmount::FromDouble(std::numeric_limits<double>::quiet_NaN()), EBigAmountConvertError);
    EXPECT_THROW(TBigAmount::FromDouble(std::numeric_limits<double>::infinity()), EBigAmountConvertError);
}

// At 2^53 the step between doubles is 2, so 2^53 + 1 is a tie and goes to the even neighbour 2^53.
// At 2^100 the step is 2^48: 2^100 + 2^47 is a tie that goes down, and 2^100 + 3*2^47 sits halfway
// between 2^100 + 2^48 and 2^100 + 2^49, so it goes up to the even one.
TEST_F(Amount, ToDoubleRoundsToNearestWithTiesToEven) {
    const TBigAmount two100 = TBigAmount::FromBigInteger(TBigInteger::One().ShiftLeft(100));
    auto pow2 = [](int n) { return TBigAmount::FromBigInteger(TBigInteger::One().ShiftLeft(n)); };
    struct Case {
        TBigAmount value;
        double expected;
    };
    const Case cases[] = {
        {P("9007199254740993"), 9007199254740992.0},   // 2^53 + 1: tie, to even (down)
        {P("9007199254740995"), 9007199254740996.0},   // 2^53 + 3: tie, to even (up)
        {two100.Add(pow2(47)), std::ldexp(1.0, 100)},  // tie, down
        {two100.Add(pow2(47)).Add(TBigAmount::FromInt(1)), std::ldexp(1.0, 100) + std::ldexp(1.0, 48)},  // above half
        {two100.Add(pow2(47).Multiply(3)), std::ldexp(1.0, 100) + std::ldexp(1.0, 49)},  // tie, up to even
        {P("1000000000000000000"), 1e18},
        {P("-123456789012345678901234567890"), -123456789012345678901234567890.0},
        {TBigAmount(), 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.ToDouble(), c.expected) << c.value.ToString();
    // 2^1024 is beyond the largest finite double and gives +infinity instead of throwing.
    EXPECT_EQ(pow2(1024).ToDouble(), std::numeric_limits<double>::infinity());
}

// a is parsed from decimal and b from hex, so subtraction and comparison also check that the two
// parsers agree.
TEST_F(Amount, Arithmetic) {
    const TBigAmount a = P("100000000000000000000");  // 10^20
    const TBigAmount b = P("0x16345785D8A0000");      // 10^17
    EXPECT_EQ(a.Subtract(b).ToString(), "99900000000000000000");
    EXPECT_EQ(b.Subtract(a).Abs().ToString(), "99900000000000000000");
    EXPECT_EQ(b.Subtract(a).Sign(), -1);
    EXPECT_EQ(b.Multiply(b).ToString(), "10000000000000000000000000000000000");
    EXPECT_EQ(TBigAmount::FromInt(1000000000).Multiply(100000000), b);  // 10^9 * 10^8
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(TBigAmount().IsZero());
    // Unsigned bytes are big-endian, so {0x01, 0x00} is 256, and zero becomes an empty vector
    // rather than {0x00}.
    EXPECT_EQ(TBigAmount::FromBytesUnsigned({0x01, 0x00}), TBigAmount::FromInt(256));
    EXPECT_EQ(TBigAmount::FromInt(256).ToBytesUnsigned(), (TBytes{0x01, 0x00}));
    EXPECT_TRUE(TBigAmount().ToBytesUnsigned().empty());
}
